#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform {

// Something a facility mended by itself that the user should hear of once: a file set aside,
// rights tightened. The program puts it into words.
struct Notice {
    enum class Kind {
        // The settings file could not be read and is kept aside: `file`, the copy in `detail`.
        SettingsSetAside,
        // The settings file cannot be read at all and stays as it is: `file`, the reason in `detail`.
        SettingsUnreadable,
        // The protection key file was open to others: `file`, its former rights ("0644") in `detail`.
        KeyFileRestricted,
        // The protection key was unusable and is kept aside: `file`, the copy in `detail`.
        KeyFileSetAside,
        // A secret kept in the desktop's keyring could not be read: its name there in `file`, the
        // reason in `detail`.
        KeyringUnreadable,
    };
    Kind kind;
    std::string file;
    std::string detail;

    bool operator==(const Notice&) const = default;
};

// Collects notices until the program shows them; each is handed out once.
class Notices {
public:
    virtual ~Notices() = default;
    std::vector<Notice> TakeNotices() { return std::exchange(notices_, {}); }

protected:
    void Notify(Notice notice) { notices_.push_back(std::move(notice)); }

private:
    std::vector<Notice> notices_;
};

} // namespace platform
