#include "platform/posix/AesGcmDataProtection.h"

#include "platform/posix/PosixFiles.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace platform::posix {

namespace {

constexpr std::uint8_t kUnbound = 1;
constexpr std::uint8_t kVersion = 2;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// 1 + 12 + 16 = 29 bytes, so an empty secret still seals to 29.
constexpr std::size_t kOverhead = 1 + kNonceSize + kTagSize;

// Lets the context be freed on the throwing paths too.
struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// Wipes the key from memory on every way out.
struct ScopedKey {
    AesGcmDataProtection::Key key{};
    ~ScopedKey() { OPENSSL_cleanse(key.data(), key.size()); }
};

int Size(std::size_t size) {
    return static_cast<int>(size);
}

// What the tag covers beside the ciphertext: the version byte and, since the second version, the
// purpose.
std::string AssociatedData(std::uint8_t version, const std::string& purpose) {
    std::string data(1, static_cast<char>(version));
    if (version != kUnbound)
        data += purpose;
    return data;
}

} // namespace

AesGcmDataProtection::AesGcmDataProtection(std::filesystem::path keyFile) : keyFile_(std::move(keyFile)) {
    // An empty path stands for no place to keep a key: ReadKey then reports Missing and Protect
    // throws.
    if (!keyFile_.empty())
        RemoveStaleTemporaryFiles(keyFile_);
}

// Fills the key only when it returns Usable. Missing and Unusable let ReadOrCreateKey make a new
// key; Unreadable must not, because the key in the file may still be good and replacing it would
// lose what it protects.
AesGcmDataProtection::KeyFile AesGcmDataProtection::ReadKey(Key& key) {
    if (keyFile_.empty())
        return KeyFile::Missing;
    // Not blocking: a FIFO in the key's place must not hang the program.
    const FileDescriptor fd(open(keyFile_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.IsOpen()) {
        lastFailure_ = FailureText(keyFile_, errno);
        return errno == ENOENT ? KeyFile::Missing : KeyFile::Unreadable;
    }
    struct stat info {};
    // The checks and the change of rights go through the open descriptor, so they concern the very
    // file that is read below, even if the name is given to another one meanwhile.
    if (fstat(fd.Get(), &info) != 0) {
        lastFailure_ = FailureText(keyFile_, errno);
        return KeyFile::Unreadable;
    }
    if (!S_ISREG(info.st_mode))
        return KeyFile::Unusable;
    // Others may have read it already; restricted, it is at least theirs no longer.
    const mode_t rights = info.st_mode & 07777;
    // Any right beyond reading and writing by the owner counts: 0644 leaves 0044 and is
    // restricted, while 0600 and 0400 leave nothing and stay as they are.
    const bool tooOpen = (rights & ~mode_t{0600}) != 0;
    if (tooOpen && fchmod(fd.Get(), 0600) != 0)
        return KeyFile::Unusable;
    // One byte more than a key, to tell a longer file from a key.
    std::array<std::uint8_t, sizeof(Key) + 1> buffer{};
    std::size_t size = 0;
    // read may deliver less than asked, so it repeats until the end of the file or a full buffer.
    // A 40-byte file stops at 33 bytes, which is not 32, and is Unusable.
    while (size < buffer.size()) {
        const ssize_t got = read(fd.Get(), buffer.data() + size, buffer.size() - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            lastFailure_ = FailureText(keyFile_, errno);
            OPENSSL_cleanse(buffer.data(), buffer.size());
            return KeyFile::Unreadable;
        }
        if (got == 0)
            break;
        size += static_cast<std::size_t>(got);
    }
    const bool usable = size == key.size();
    if (usable)
        std::copy_n(buffer.begin(), key.size(), key.begin());
    OPENSSL_cleanse(buffer.data(), buffer.size());
    if (!usable)
        return KeyFile::Unusable;
    // Told only once the content has proved to be a key; a file that is Unusable gets the
    // set-aside notice instead.
    if (tooOpen) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(rights));
        Notify({Notice::Kind::KeyFileRestricted, keyFile_.string(), octal});
    }
    return KeyFile::Usable;
}

// Returning normally means the name is free or was vacated by another process, so the caller can
// go on to create a key.
void AesGcmDataProtection::SetAsideUnusableKey() {
    const auto aside = MoveAside(keyFile_, ".bad");
    if (aside) {
        Notify({Notice::Kind::KeyFileSetAside, keyFile_.string(), aside->string()});
        return;
    }
    // Gone already: another instance of the program set it aside first.
    if (errno != ENOENT)
        throw std::runtime_error("Cannot set the unusable protection key aside (" +
                                 FailureText(keyFile_, errno) + ")");
}

AesGcmDataProtection::Key AesGcmDataProtection::ReadOrCreateKey() {
    ScopedKey read;
    switch (ReadKey(read.key)) {
    case KeyFile::Usable:
        return read.key;
    case KeyFile::Unreadable:
        throw std::runtime_error("The protection key is unreadable (" + lastFailure_ + ")");
    case KeyFile::Unusable:
        SetAsideUnusableKey();
        break;
    case KeyFile::Missing:
        break;
    }
    if (keyFile_.empty() || !CreateFolders(keyFile_.parent_path(), 0700))
        throw std::runtime_error("Cannot create the folder of the protection key");
    ScopedKey fresh;
    if (RAND_bytes(fresh.key.data(), Size(fresh.key.size())) != 1)
        throw std::runtime_error("Cannot make a protection key");
    const std::string_view bytes(reinterpret_cast<const char*>(fresh.key.data()), fresh.key.size());
    // Of two processes that create a key at once, both end up using the one that won.
    if (CreateFileOnce(keyFile_, bytes, 0600) == CreateOutcome::Failed)
        throw std::runtime_error("Cannot store the protection key (" + FailureText(keyFile_, errno) + ")");
    // The file is read back instead of returning the fresh key: if another process stored its key
    // first, the fresh one is in no file, and a secret sealed under it could never be opened.
    if (ReadKey(read.key) == KeyFile::Usable)
        return read.key;
    throw std::runtime_error("The protection key is unreadable");
}

std::vector<std::uint8_t> AesGcmDataProtection::Protect(const std::string& plain,
                                                        const std::string& purpose) {
    ScopedKey key;
    key.key = ReadOrCreateKey();
    std::vector<std::uint8_t> sealed(kOverhead + plain.size());
    sealed[0] = kVersion;
    std::uint8_t* nonce = sealed.data() + 1;
    std::uint8_t* ciphertext = nonce + kNonceSize;
    std::uint8_t* tag = ciphertext + plain.size();
    if (RAND_bytes(nonce, Size(kNonceSize)) != 1)
        throw std::runtime_error("Cannot make a nonce");

    const std::string associated = AssociatedData(kVersion, purpose);
    CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0;
    const bool sealedOk =
        context && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, Size(kNonceSize), nullptr) == 1 &&
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.key.data(), nonce) == 1 &&
        EVP_EncryptUpdate(context.get(), nullptr, &length,
                          reinterpret_cast<const unsigned char*>(associated.data()),
                          Size(associated.size())) == 1 &&
        EVP_EncryptUpdate(context.get(), ciphertext, &length,
                          reinterpret_cast<const unsigned char*>(plain.data()), Size(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(context.get(), ciphertext + length, &length) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, Size(kTagSize), tag) == 1;
    if (!sealedOk)
        throw std::runtime_error("Cannot encrypt the secret");
    return sealed;
}

bool AesGcmDataProtection::Sealed(const std::vector<std::uint8_t>& data) {
    return data.size() >= kOverhead && (data[0] == kVersion || data[0] == kUnbound);
}

bool AesGcmDataProtection::Outdated(const std::vector<std::uint8_t>& data) {
    return Sealed(data) && data[0] == kUnbound;
}

std::optional<std::string> AesGcmDataProtection::Unprotect(const std::vector<std::uint8_t>& data,
                                                           const std::string& purpose) {
    if (!Sealed(data))
        return std::nullopt;
    const std::string associated = AssociatedData(data[0], purpose);
    ScopedKey key;
    if (ReadKey(key.key) != KeyFile::Usable)
        return std::nullopt;
    const std::uint8_t* nonce = data.data() + 1;
    const std::uint8_t* ciphertext = nonce + kNonceSize;
    const std::size_t ciphertextSize = data.size() - kOverhead;
    std::uint8_t tag[kTagSize];
    std::copy_n(ciphertext + ciphertextSize, kTagSize, tag);

    std::string plain(ciphertextSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0;
    const bool opened =
        context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, Size(kNonceSize), nullptr) == 1 &&
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.key.data(), nonce) == 1 &&
        EVP_DecryptUpdate(context.get(), nullptr, &length,
                          reinterpret_cast<const unsigned char*>(associated.data()),
                          Size(associated.size())) == 1 &&
        EVP_DecryptUpdate(context.get(), out, &length, ciphertext, Size(ciphertextSize)) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, Size(kTagSize), tag) == 1 &&
        EVP_DecryptFinal_ex(context.get(), out + length, &length) == 1;
    if (!opened) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    return plain;
}

} // namespace platform::posix
