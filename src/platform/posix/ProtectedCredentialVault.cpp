#include "platform/CredentialVault.h"

#include "platform/DataProtection.h"
#include "platform/SettingsStore.h"

#include <openssl/crypto.h>

#include <set>

namespace platform {

namespace {

constexpr const char* kVaultKey = "\\Software\\Brevant\\Taskvale\\Proxy";

// The bytes are overwritten first because clear() alone resets the length and leaves them in
// memory.
void Cleanse(std::string& secret) {
    OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

// What the protection binds a target's value to: the setting and the proxy's address, so that
// a value copied to another proxy's entry is refused there.
std::string Purpose(const std::string& target) {
    return "Proxy " + target;
}

// The credential as one secret: a NUL, the grant, a NUL, the user name, a NUL and the secret.
// The first form, which credentials written before grants still have, is the user name (never
// empty), a NUL and the secret; it carries no grant.
std::string Joined(const KeptCredential& credential) {
    return std::string(1, '\0') + credential.grant + '\0' + credential.user + '\0' + credential.secret;
}

std::optional<KeptCredential> Split(const std::string& plain, bool& firstForm) {
    firstForm = plain.empty() || plain[0] != '\0';
    const std::size_t from = firstForm ? 0 : 1;
    std::string grant;
    std::size_t userAt = from;
    if (!firstForm) {
        const auto end = plain.find('\0', from);
        if (end == std::string::npos)
            return std::nullopt;
        grant = plain.substr(from, end - from);
        userAt = end + 1;
    }
    const auto separator = plain.find('\0', userAt);
    if (separator == std::string::npos)
        return std::nullopt;
    return KeptCredential{plain.substr(userAt, separator - userAt), plain.substr(separator + 1), grant};
}

// One value per target in the settings store, protected as the API key is: in the desktop's
// keyring where one runs, or sealed for the target's purpose. A value of an older form is written
// anew in the present one when it is first read in a run.
class ProtectedCredentialVault final : public CredentialVault {
public:
    explicit ProtectedCredentialVault(DataProtection& protection) : protection_(protection) {}

    std::optional<KeptCredential> Read(const std::string& target) override {
        auto store = Open(StoreAccess::Read);
        if (!store || !store->OpenKeyReadOnly(kVaultKey) || store->GetValueType(target) != ValueType::Binary)
            return std::nullopt;
        const std::vector<std::uint8_t> sealed = store->ReadBinary(target);
        store.reset();
        std::optional<std::string> plain = protection_.Unprotect(sealed, Purpose(target));
        Forward(protection_);
        if (!plain)
            return std::nullopt;
        bool firstForm = false;
        std::optional<KeptCredential> kept = Split(*plain, firstForm);
        Cleanse(*plain);
        // Once a run: a keyring that refuses it (locked, its prompt dismissed) is not asked at
        // every request.
        if (kept && !renewed_.count(target) && (firstForm || protection_.Outdated(sealed))) {
            renewed_.insert(target);
            try {
                Write(target, *kept);
            } catch (const std::exception&) {
                // Read as it is, and renewed in a later run.
            }
            Forward(protection_);
        }
        return kept;
    }

    void Write(const std::string& target, const KeptCredential& credential) override {
        auto store = Open(StoreAccess::Write);
        OpenKeyForWriting(*store, kVaultKey);
        std::string plain = Joined(credential);
        std::vector<std::uint8_t> sealed;
        try {
            sealed = protection_.Protect(plain, Purpose(target));
        } catch (...) {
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
        protection_.Forget(Purpose(target));
        Forward(protection_);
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

    DataProtection& protection_;
    std::set<std::string> renewed_;
};

} // namespace

std::unique_ptr<CredentialVault> CreateUserCredentialVault(DataProtection& protection) {
    return std::make_unique<ProtectedCredentialVault>(protection);
}

std::string CredentialName(const std::string& target) {
    return "Taskvale-Zaza Proxy " + target;
}

} // namespace platform
