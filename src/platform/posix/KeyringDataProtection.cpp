#include "platform/posix/KeyringDataProtection.h"

#include "platform/posix/PosixFiles.h"

namespace platform::posix {

namespace {

// How the keyring's item is named where the user sees it (Seahorse, KWallet's manager).
std::string Label(const std::string& purpose) {
    return "Taskvale-Zaza " + purpose;
}

} // namespace

KeyringDataProtection::KeyringDataProtection(std::filesystem::path keyFile, std::string profile)
    : file_(std::move(keyFile)), keyring_(std::move(profile)) {}

const std::vector<std::uint8_t>& KeyringDataProtection::KeyringMarker() {
    static const std::vector<std::uint8_t> marker{0x10};
    return marker;
}

std::vector<std::uint8_t> KeyringDataProtection::Protect(const std::string& plain,
                                                         const std::string& purpose) {
    std::string why;
    if (keyring_.Store(purpose, Label(purpose), plain, why) == SecretServiceKeyring::Outcome::Done)
        return KeyringMarker();
    // No provider, or one that refused: the file keeps it as before.
    std::vector<std::uint8_t> sealed;
    try {
        sealed = file_.Protect(plain, purpose);
    } catch (...) {
        TakeFileNotices();
        throw;
    }
    TakeFileNotices();
    return sealed;
}

std::optional<std::string> KeyringDataProtection::Unprotect(const std::vector<std::uint8_t>& data,
                                                            const std::string& purpose) {
    if (data != KeyringMarker()) {
        std::optional<std::string> plain = file_.Unprotect(data, purpose);
        TakeFileNotices();
        return plain;
    }
    std::string secret;
    std::string why;
    switch (keyring_.Lookup(purpose, secret, why)) {
    case SecretServiceKeyring::Outcome::Done:
        return secret;
    case SecretServiceKeyring::Outcome::Missing:
        why = "no longer in the keyring";
        break;
    case SecretServiceKeyring::Outcome::Unavailable:
        break;
    }
    Notify({Notice::Kind::KeyringUnreadable, Label(purpose), why});
    return std::nullopt;
}

bool KeyringDataProtection::Outdated(const std::vector<std::uint8_t>& data) {
    if (data == KeyringMarker())
        return false;
    if (file_.Outdated(data))
        return true;
    std::string why;
    return AesGcmDataProtection::Sealed(data) && keyring_.Runs(why);
}

void KeyringDataProtection::Forget(const std::string& purpose) {
    std::string why;
    keyring_.Clear(purpose, why);
}

void KeyringDataProtection::TakeFileNotices() {
    for (Notice& notice : file_.TakeNotices())
        Notify(std::move(notice));
}

} // namespace platform::posix

namespace platform {

std::unique_ptr<DataProtection> CreateUserDataProtection() {
    const std::filesystem::path dataHome = posix::DataHome();
    const std::filesystem::path configHome = posix::ConfigHome();
    return std::make_unique<posix::KeyringDataProtection>(
        dataHome.empty() ? std::filesystem::path() : dataHome / "Brevant" / "Taskvale" / "protection.key",
        configHome.empty() ? std::string() : (configHome / "Brevant" / "Taskvale.json").string());
}

} // namespace platform
