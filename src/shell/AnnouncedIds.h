#pragma once

#include "platform/Notices.h"
#include "platform/SettingsStore.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class DataProtection;
}

// Which notifications a balloon has already announced, for each API key, so that "Nur neue
// Nachrichten melden" announces nothing twice, also after a restart. Only what the service
// still lists can come back, so the ids of its last answer are all there is to keep. Ids and
// keys are kept as digests, and the whole value is protected as the API key is: the store
// shows neither. What the store or the data protection mended by itself on the way is collected
// as notices for the program to show.
class AnnouncedIds : public platform::Notices {
public:
    using StoreOpener = std::function<std::unique_ptr<platform::SettingsStore>(platform::StoreAccess)>;
    using Digest = std::uint64_t;
    // A sorted set of digests.
    using Digests = std::vector<Digest>;

    static constexpr const char* kValueName = "Tray_Announced";
    // What a restart keeps: a user with more unread notifications than this hears of the others
    // once more after it. A key used before the last ones is forgotten.
    static constexpr std::size_t kMostKeptPerKey = 2000;
    static constexpr std::size_t kMostKeys = 2;

    // Without a store, for this run only.
    AnnouncedIds() = default;
    AnnouncedIds(StoreOpener openStore, platform::DataProtection& protection);

    static Digest DigestOf(std::string_view id);

    // What was announced for the key; the store is read the first time.
    const Digests& Of(const std::string& key);
    void Set(const std::string& key, Digests announced);
    // Writes what changed since the last save; false with the reason when the store refused.
    bool Save(std::string& failure);

private:
    using KeyDigest = std::array<std::uint8_t, 32>;
    struct Record {
        KeyDigest key;
        Digests announced;
    };

    static KeyDigest DigestOfKey(const std::string& key);
    Record& RecordOf(const std::string& key);
    void Load();
    void TakeNoticesOf(platform::Notices& source);
    std::string Serialized() const;

    StoreOpener openStore_;
    platform::DataProtection* protection_ = nullptr;
    std::vector<Record> records_; // the last key used first
    bool loaded_ = false;
    bool changed_ = false;
};
