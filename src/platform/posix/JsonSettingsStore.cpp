/*
 * Keeps settings in one JSON document and serves them through registry-like keys and values.
 * Loading fills a copy in memory, and reads are answered from that copy for the key opened last. A
 * write or deletion becomes a change function: Save takes the folder's lock, then SaveOnce reads
 * the document again, applies the change and replaces the file, and the result becomes the new
 * copy. A key must be opened before its values can be reached, which needs a document that loaded,
 * was missing or was set aside.
 */
#include "platform/posix/JsonSettingsStore.h"

#include "platform/posix/PosixFiles.h"

#include <algorithm>
#include <cerrno>

namespace platform::posix {

namespace fs = std::filesystem;

namespace {

// "\Software\Brevant\Taskvale\" and "Software\Brevant\Taskvale" are the same key.
std::string NormalizedKeyPath(const std::string& key) {
    // For "\A\B\" the first kept position is 1 and the last 3, so the three characters "A\B"
    // remain. Text of backslashes alone becomes empty, which Open refuses.
    const auto first = key.find_first_not_of('\\');
    if (first == std::string::npos)
        return {};
    return key.substr(first, key.find_last_not_of('\\') - first + 1);
}

std::string InvalidTypeMessage(const std::string& name) {
    return "Invalid registry data type: \"" + name + "\"";
}

std::string RefusedWriteMessage(const std::string& name) {
    return "Failed to set data for value \"" + name + "\"";
}

// A person may keep notes or a copy beside the settings, but not a document that big.
constexpr std::size_t kLargestDocument = 1 << 20;

// How often a save starts over when a writer that takes no lock (a person's editor)
// replaced the file between its reading and its writing.
constexpr int kSaveAttempts = 3;

} // namespace

// An empty configHome leaves file_ empty; Load then stops at once and no key can be opened.
JsonSettingsStore::JsonSettingsStore(fs::path configHome, StoreAccess access)
    : file_(configHome.empty() ? fs::path() : configHome / "Brevant" / "Taskvale.json"), access_(access) {
    Load();
}

void JsonSettingsStore::Load() {
    if (file_.empty())
        return;
    // Leftovers are looked for in two places because SaveOnce makes its temporary file beside the
    // link's target, which may lie in another folder than the link.
    RemoveStaleTemporaryFiles(file_);
    if (const auto target = FinalTarget(file_); target && *target != file_)
        RemoveStaleTemporaryFiles(*target);
    std::string text;
    FileVersion version;
    switch (ReadWholeFile(file_, text, kLargestDocument, &version)) {
    // No document yet is a normal first start: the store is usable and empty, and the first save
    // that changes something makes the file.
    case ReadOutcome::Missing:
        usable_ = true;
        return;
    case ReadOutcome::NotAFile:
        // ReadWholeFile fills the version before it checks the kind of file, so the type is known
        // here.
        SayUnreadable(NotAFileText(file_, version.type));
        return;
    case ReadOutcome::Failed:
        SayUnreadable(FailureText(file_, errno));
        return;
    case ReadOutcome::TooLarge:
        break;
    case ReadOutcome::Read:
        if (auto keys = ParseSettingsDocument(text)) {
            keys_ = std::move(*keys);
            usable_ = true;
            return;
        }
        break;
    }
    // The broken file is kept for the user, never overwritten; start-up goes on with
    // empty settings and says so.
    const auto aside = MoveAside(file_, ".corrupt");
    // usable_ stays false, so no key opens and no save can replace the file that would not move.
    if (!aside) {
        SayUnreadable(FailureText(file_, errno));
        return;
    }
    usable_ = true;
    Notify({Notice::Kind::SettingsSetAside, file_.string(), aside->string()});
}

// The store stays closed, and the file as it is: every save fails with this reason. Start-up,
// the one reader, says it before it asks for anything that the file may hold.
void JsonSettingsStore::SayUnreadable(const std::string& reason) {
    lastFailure_ = reason;
    if (access_ == StoreAccess::Read)
        Notify({Notice::Kind::SettingsUnreadable, file_.string(), reason});
}

bool JsonSettingsStore::OpenKey(const std::string& key, bool canCreate) {
    return Open(key, canCreate, access_ == StoreAccess::Read);
}

bool JsonSettingsStore::OpenKeyReadOnly(const std::string& key) {
    return Open(key, false, true);
}

bool JsonSettingsStore::Open(const std::string& key, bool canCreate, bool readOnly) {
    // Closed first, so that a failed open leaves no key open instead of the previous one.
    CloseKey();
    const std::string path = NormalizedKeyPath(key);
    if (path.empty() || file_.empty())
        return false;
    if (!usable_)
        return false;
    // A key also exists as the parent of a stored one: "A\B" is found when only "A\B\C" is stored.
    // The test for the separator keeps a stored "A\Bx" from counting as "A\B".
    const bool exists = std::any_of(keys_.begin(), keys_.end(), [&](const auto& entry) {
        return SameName(entry.first, path) ||
               (entry.first.size() > path.size() && entry.first[path.size()] == '\\' &&
                SameName(entry.first.substr(0, path.size()), path));
    });
    if (!exists) {
        if (!canCreate)
            return false;
        // Another process may have made the key since this store last read the document.
        // try_emplace then changes nothing, Save returns Unchanged, and the key still opens.
        if (Save([&](Keys& keys) { return keys.try_emplace(path).second; }) == Saved::Failed)
            return false;
    }
    opened_ = true;
    openedPath_ = path;
    openedReadOnly_ = readOnly;
    return true;
}

void JsonSettingsStore::CloseKey() {
    opened_ = false;
    openedPath_.clear();
    openedReadOnly_ = true;
}

// Looks in the copy in memory, not in the file. The pointer leads into keys_, which a successful
// save replaces, so it must not be held across one.
const StoredValue* JsonSettingsStore::Find(const std::string& name) const {
    if (!opened_)
        return nullptr;
    const auto key = keys_.find(openedPath_);
    if (key == keys_.end())
        return nullptr;
    const auto value = key->second.find(name);
    return value == key->second.end() ? nullptr : &value->second;
}

bool JsonSettingsStore::ValueExists(const std::string& name) {
    return Find(name) != nullptr;
}

// Returns nothing both for a missing value and for one stored without a type; ValueExists tells
// them apart.
std::optional<ValueType> JsonSettingsStore::GetValueType(const std::string& name) {
    const StoredValue* value = Find(name);
    return value ? value->type : std::nullopt;
}

// A missing value throws just like one of another type, so callers that allow a missing value test
// for it first.
const StoredValue& JsonSettingsStore::FindTyped(const std::string& name, ValueType type) const {
    const StoredValue* value = Find(name);
    if (!value || value->type != type)
        throw StoreError(InvalidTypeMessage(name));
    return *value;
}

// As with the registry, a missing text reads as empty, a missing number is an error.
std::string JsonSettingsStore::ReadString(const std::string& name) {
    if (!Find(name))
        return {};
    return FindTyped(name, ValueType::String).text;
}

// A stored 4294967295 reads as -1, the reverse of the conversion in WriteInteger.
std::int32_t JsonSettingsStore::ReadInteger(const std::string& name) {
    return static_cast<std::int32_t>(FindTyped(name, ValueType::DWord).number);
}

bool JsonSettingsStore::ReadBool(const std::string& name) {
    return ReadInteger(name) != 0;
}

std::vector<std::uint8_t> JsonSettingsStore::ReadBinary(const std::string& name) {
    if (!Find(name))
        return {};
    return FindTyped(name, ValueType::Binary).bytes;
}

void JsonSettingsStore::Write(const std::string& name, StoredValue value) {
    if (!opened_ || openedReadOnly_)
        throw StoreError(RefusedWriteMessage(name));
    // The change can run once per save attempt, on newly read keys each time. The value is
    // therefore copied in, not moved, so that a later attempt still has it.
    const Saved saved = Save([&](Keys& keys) {
        // Makes the key again if the document lost it after it was opened.
        Values& values = keys[openedPath_];
        // A value keeps the spelling it was first written with.
        if (auto existing = values.find(name); existing != values.end())
            existing->second = value;
        else
            values.emplace(name, value);
        return true;
    });
    if (saved == Saved::Failed)
        throw StoreError(RefusedWriteMessage(name) + " (" + lastFailure_ + ")");
}

void JsonSettingsStore::WriteString(const std::string& name, const std::string& value) {
    // The type is left at StoredValue's default, which must be String for ReadString to accept the
    // value.
    StoredValue stored;
    stored.text = value;
    Write(name, std::move(stored));
}

void JsonSettingsStore::WriteInteger(const std::string& name, std::int32_t value) {
    StoredValue stored;
    stored.type = ValueType::DWord;
    stored.number = static_cast<std::uint32_t>(value);
    Write(name, std::move(stored));
}

void JsonSettingsStore::WriteBool(const std::string& name, bool value) {
    WriteInteger(name, value ? 1 : 0);
}

void JsonSettingsStore::WriteBinary(const std::string& name, const std::vector<std::uint8_t>& value) {
    StoredValue stored;
    stored.type = ValueType::Binary;
    stored.bytes = value;
    Write(name, std::move(stored));
}

// False covers a closed or read-only key, a missing value and a failed save; unlike Write, this
// does not throw. The key stays, even when its last value goes.
bool JsonSettingsStore::DeleteValue(const std::string& name) {
    if (!opened_ || openedReadOnly_)
        return false;
    const Saved saved = Save([&](Keys& keys) {
        const auto key = keys.find(openedPath_);
        return key != keys.end() && key->second.erase(name) > 0;
    });
    return saved == Saved::Changed;
}

// Under the folder's lock every save of this program reads the file afresh and changes
// only its own value, so none undoes another's.
JsonSettingsStore::Saved JsonSettingsStore::Save(const Change& change) {
    const fs::path folder = file_.parent_path();
    if (!CreateFolders(folder, 0700))
        return Fail(FailureText(file_, errno));
    // Held across all attempts below and released on return. The wait for it is bounded, and
    // EWOULDBLOCK remains in errno when it runs out.
    const FolderLock lock(folder);
    if (!lock.Held())
        return Fail(errno == EWOULDBLOCK ? file_.string() + ": another save holds its folder locked"
                                         : FailureText(file_, errno));
    for (int attempt = 0; attempt < kSaveAttempts; ++attempt) {
        bool raced = false;
        // Only a document that changed under the save leads to another attempt; any other failure
        // returns at once.
        const Saved saved = SaveOnce(change, raced);
        if (!raced)
            return saved;
    }
    return Fail(file_.string() + ": changed by another program during each attempt to save");
}

// A link is written through: the new file replaces the link's target, beside it, and the
// link stays.
JsonSettingsStore::Saved JsonSettingsStore::SaveOnce(const Change& change, bool& raced) {
    const auto target = FinalTarget(file_);
    if (!target)
        return Fail(FailureText(file_, errno));
    std::string text;
    FileVersion version;
    // Stays empty when the document is missing, so that a file appearing before the replacement
    // counts as a change too.
    std::optional<FileVersion> readVersion;
    Keys keys;
    switch (ReadWholeFile(*target, text, kLargestDocument, &version)) {
    // Starts from no keys rather than from keys_, so values that vanished with the document are
    // not brought back.
    case ReadOutcome::Missing:
        break;
    case ReadOutcome::Read: {
        auto parsed = ParseSettingsDocument(text);
        // Unlike Load, a save leaves a broken document where it is and fails.
        if (!parsed)
            return Fail(target->string() + ": not a settings document any more");
        keys = std::move(*parsed);
        readVersion = version;
        break;
    }
    case ReadOutcome::TooLarge:
        return Fail(target->string() + ": larger than a settings document can be");
    case ReadOutcome::NotAFile:
        return Fail(NotAFileText(*target, version.type));
    case ReadOutcome::Failed:
        return Fail(FailureText(*target, errno));
    }
    // Nothing is written, but the copy in memory still takes up what other processes saved.
    if (!change(keys)) {
        keys_ = std::move(keys);
        return Saved::Unchanged;
    }
    // The version is compared after the temporary file is complete and just before the rename, so
    // a change made during the writing is noticed as well.
    const bool written = WriteFileAtomically(*target, FormatSettingsDocument(keys), 0600, [&] {
        raced = VersionOf(*target) != readVersion;
        return !raced;
    });
    // A raced attempt records no reason here, since Save starts over and gives its own once the
    // attempts run out.
    if (!written)
        return raced ? Saved::Failed : Fail(FailureText(*target, errno));
    // Set only after the file was replaced, so that a failed write leaves reads on the earlier
    // copy.
    keys_ = std::move(keys);
    return Saved::Changed;
}

JsonSettingsStore::Saved JsonSettingsStore::Fail(const std::string& reason) {
    lastFailure_ = reason;
    return Saved::Failed;
}

// The latest reason stays until the next failure; a successful save does not clear it.
std::string JsonSettingsStore::LastFailure() const {
    return lastFailure_;
}

} // namespace platform::posix

namespace platform {

// The root key is ignored, so every root leads to the same document. Each call returns a separate
// store with its own copy in memory.
std::unique_ptr<SettingsStore> OpenSettingsStore(RootKey, StoreAccess access) {
    return std::make_unique<posix::JsonSettingsStore>(posix::ConfigHome(), access);
}

} // namespace platform
