#include "shell/AnnouncedIds.h"

#include "platform/DataProtection.h"
#include "shell/SettingsKeeper.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t kFormat = 1;

void Append(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Reads `bytes` little-endian bytes at `at`; false past the end.
bool Take(const std::string& in, std::size_t& at, int bytes, std::uint64_t& value) {
    if (at > in.size() || in.size() - at < static_cast<std::size_t>(bytes))
        return false;
    value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint64_t{static_cast<std::uint8_t>(in[at + i])} << (8 * i);
    at += static_cast<std::size_t>(bytes);
    return true;
}

} // namespace

AnnouncedIds::AnnouncedIds(StoreOpener openStore, platform::DataProtection& protection)
    : openStore_(std::move(openStore)), protection_(&protection) {}

void AnnouncedIds::TakeNoticesOf(platform::Notices& source) {
    for (platform::Notice& notice : source.TakeNotices())
        Notify(std::move(notice));
}

// 64-bit FNV-1a: the same on every platform and in every version, as the stored digests must
// be, and cheap for the hundreds of thousands of ids a list may hold. Whoever could make two
// ids collide is the service, which could as well leave a notification out.
AnnouncedIds::Digest AnnouncedIds::DigestOf(std::string_view id) {
    Digest digest = 0xcbf29ce484222325;
    for (const char c : id) {
        digest ^= static_cast<std::uint8_t>(c);
        digest *= 0x100000001b3;
    }
    return digest;
}

AnnouncedIds::KeyDigest AnnouncedIds::DigestOfKey(const std::string& key) {
    const QByteArray hash = QCryptographicHash::hash(
        QByteArrayView(key.data(), static_cast<qsizetype>(key.size())), QCryptographicHash::Sha256);
    KeyDigest digest{};
    std::memcpy(digest.data(), hash.constData(), digest.size());
    return digest;
}

const AnnouncedIds::Digests& AnnouncedIds::Of(const std::string& key) {
    return RecordOf(key).announced;
}

void AnnouncedIds::Set(const std::string& key, Digests announced) {
    Record& record = RecordOf(key);
    if (record.announced == announced)
        return;
    record.announced = std::move(announced);
    changed_ = true;
}

AnnouncedIds::Record& AnnouncedIds::RecordOf(const std::string& key) {
    Load();
    const KeyDigest digest = DigestOfKey(key);
    auto found =
        std::find_if(records_.begin(), records_.end(), [&](const Record& r) { return r.key == digest; });
    if (found == records_.end()) {
        records_.insert(records_.begin(), Record{digest, {}});
        if (records_.size() > kMostKeys) {
            records_.resize(kMostKeys);
            changed_ = true;
        }
    } else if (found != records_.begin()) {
        std::rotate(records_.begin(), found, found + 1);
        changed_ = true;
    }
    return records_.front();
}

// A value that cannot be read (another type, protected by another user or key, cut short)
// counts as nothing announced: the worst is a balloon again.
void AnnouncedIds::Load() {
    if (loaded_)
        return;
    loaded_ = true;
    if (!openStore_ || !protection_)
        return;
    try {
        std::unique_ptr<platform::SettingsStore> store = openStore_(platform::StoreAccess::Read);
        TakeNoticesOf(*store);
        if (!store->OpenKeyReadOnly(SettingsKeeper::kSettingsKey) || !store->ValueExists(kValueName))
            return;
        const std::optional<std::string> plain =
            protection_->Unprotect(store->ReadBinary(kValueName), kValueName);
        TakeNoticesOf(*protection_);
        if (!plain || plain->empty() || static_cast<std::uint8_t>((*plain)[0]) != kFormat)
            return;
        std::size_t at = 1;
        std::uint64_t keys = 0;
        if (!Take(*plain, at, 1, keys))
            return;
        std::vector<Record> read;
        for (std::uint64_t k = 0; k < std::min<std::uint64_t>(keys, kMostKeys); ++k) {
            Record record{};
            std::uint64_t byte = 0, count = 0;
            for (std::uint8_t& b : record.key) {
                if (!Take(*plain, at, 1, byte))
                    return;
                b = static_cast<std::uint8_t>(byte);
            }
            if (!Take(*plain, at, 4, count) || count > kMostKeptPerKey)
                return;
            record.announced.resize(count);
            for (Digest& digest : record.announced)
                if (!Take(*plain, at, 8, digest))
                    return;
            std::sort(record.announced.begin(), record.announced.end());
            read.push_back(std::move(record));
        }
        records_ = std::move(read);
    } catch (const std::exception&) {
        records_.clear();
    }
}

std::string AnnouncedIds::Serialized() const {
    std::string out;
    out.push_back(static_cast<char>(kFormat));
    Append(out, records_.size(), 1);
    for (const Record& record : records_) {
        out.append(reinterpret_cast<const char*>(record.key.data()), record.key.size());
        const std::size_t kept = std::min(record.announced.size(), kMostKeptPerKey);
        Append(out, kept, 4);
        for (std::size_t i = 0; i < kept; ++i)
            Append(out, record.announced[i], 8);
    }
    return out;
}

bool AnnouncedIds::Save(std::string& failure) {
    if (!changed_ || !openStore_ || !protection_)
        return true;
    try {
        std::unique_ptr<platform::SettingsStore> store = openStore_(platform::StoreAccess::Write);
        TakeNoticesOf(*store);
        platform::OpenKeyForWriting(*store, SettingsKeeper::kSettingsKey);
        const std::vector<std::uint8_t> protectedValue = protection_->Protect(Serialized(), kValueName);
        TakeNoticesOf(*protection_);
        store->WriteBinary(kValueName, protectedValue);
        store->CloseKey();
    } catch (const std::exception& error) {
        failure = error.what();
        return false;
    }
    changed_ = false;
    return true;
}
