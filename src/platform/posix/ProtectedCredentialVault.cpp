/*
 * Keeps a user name and secret per target as one protected binary value in the current user's
 * settings store. Writing joins the two and has DataProtection seal them; reading unseals and
 * splits them again. Each operation opens a store of its own, and notices from the store and the
 * protection are passed on as the vault's.
 */
#include "platform/CredentialVault.h"

#include "platform/DataProtection.h"
#include "platform/SettingsStore.h"

#include <openssl/crypto.h>

namespace platform {

namespace {

constexpr const char* kVaultKey = "\\Software\\Brevant\\Taskvale\\Proxy";

// The bytes are overwritten first because clear() alone resets the length and leaves them in
// memory.
void Cleanse(std::string& secret) {
    OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

// One value per target in the settings store: the user name, a NUL and the secret, protected
// as the API key is.
class ProtectedCredentialVault final : public CredentialVault {
public:
    explicit ProtectedCredentialVault(DataProtection& protection) : protection_(protection) {}

    std::optional<KeptCredential> Read(const std::string& target) override {
        auto store = Open(StoreAccess::Read);
        if (!store || !store->OpenKeyReadOnly(kVaultKey) || store->GetValueType(target) != ValueType::Binary)
            return std::nullopt;
        std::optional<std::string> plain = protection_.Unprotect(store->ReadBinary(target));
        // Comes before the check on plain, so that notices from a failed Unprotect are passed on
        // too.
        Forward(protection_);
        if (!plain)
            return std::nullopt;
        // The first NUL is the boundary: a secret may contain further NULs, a user name may not.
        // Without any NUL the result is nothing.
        const auto separator = plain->find('\0');
        std::optional<KeptCredential> kept;
        if (separator != std::string::npos)
            kept = KeptCredential{plain->substr(0, separator), plain->substr(separator + 1)};
        Cleanse(*plain);
        return kept;
    }

    void Write(const std::string& target, const KeptCredential& credential) override {
        auto store = Open(StoreAccess::Write);
        OpenKeyForWriting(*store, kVaultKey);
        std::string plain = credential.user + '\0' + credential.secret;
        std::vector<std::uint8_t> sealed;
        try {
            sealed = protection_.Protect(plain);
        } catch (...) {
            // A failed Protect leaves the stored value as it was, since WriteBinary is not
            // reached.
            Cleanse(plain);
            Forward(protection_);
            throw;
        }
        Cleanse(plain);
        Forward(protection_);
        store->WriteBinary(target, sealed);
        store->CloseKey();
    }

    void Erase(const std::string& target) override {
        auto store = Open(StoreAccess::Write);
        if (store && store->OpenKey(kVaultKey, false)) {
            store->DeleteValue(target);
            store->CloseKey();
        }
    }

private:
    std::unique_ptr<SettingsStore> Open(StoreAccess access) {
        auto store = OpenSettingsStore(RootKey::CurrentUser, access);
        if (store)
            Forward(*store);
        return store;
    }

    void Forward(Notices& source) {
        for (Notice& notice : source.TakeNotices())
            Notify(std::move(notice));
    }

    // Held by reference, so it must outlive the vault.
    DataProtection& protection_;
};

} // namespace

std::unique_ptr<CredentialVault> CreateUserCredentialVault(DataProtection& protection) {
    return std::make_unique<ProtectedCredentialVault>(protection);
}

std::string CredentialName(const std::string& target) {
    return "Taskvale-Zaza Proxy " + target;
}

} // namespace platform
