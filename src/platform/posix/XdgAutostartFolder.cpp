/*
 * Keeps one desktop entry file per autostarted program in a single folder and reads the program
 * path back out of it. Every file operation first turns the name into a path through EntryPath and
 * fails without touching the disk when the name is refused. Writing quotes the path for Exec and
 * then escapes it as a string value; reading undoes these layers from the outside in, so a change
 * to one direction needs its counterpart in the other. The object holds nothing but the folder
 * path, so each call sees the current state of the disk.
 */
#include "platform/posix/XdgAutostartFolder.h"

#include "platform/posix/PosixFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

namespace platform::posix {

namespace {

// Exec quoting of the Desktop Entry Specification: the argument in double quotes with
// ", `, $ and \ escaped, and % doubled because it would start a field code.
std::string QuotedExecArgument(const std::string& argument) {
    // The path /opt/a$b 5% becomes "/opt/a\$b 5%%" here, and EscapedStringValue then doubles the
    // backslash: "/opt/a\\$b 5%%".
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
        if (c == '%')
            quoted += '%';
    }
    return quoted + '"';
}

// The string-value escapes are applied on top of the Exec quoting, so each backslash of
// the quoted argument is written twice.
std::string EscapedStringValue(const std::string& value) {
    // A raw line break in the value would end the Exec line early and turn the rest of the path
    // into a line of its own.
    std::string escaped;
    for (const char c : value) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Reverses EscapedStringValue and also accepts \s for a space, which that function never writes
// but a hand-edited entry may hold. An unknown escape keeps its backslash, and so does a backslash
// at the very end.
std::string UnescapedStringValue(const std::string& value) {
    std::string plain;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            plain += value[i];
            continue;
        }
        switch (const char next = value[++i]) {
        case '\\':
            plain += '\\';
            break;
        case 'n':
            plain += '\n';
            break;
        case 't':
            plain += '\t';
            break;
        case 'r':
            plain += '\r';
            break;
        case 's':
            plain += ' ';
            break;
        default:
            plain += '\\';
            plain += next;
        }
    }
    return plain;
}

// Takes pairs from left to right, so %%%% gives %% and a single % stays as it is.
std::string WithoutDoubledPercent(const std::string& exec) {
    std::string plain;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        plain += exec[i];
        if (exec[i] == '%' && i + 1 < exec.size() && exec[i + 1] == '%')
            ++i;
    }
    return plain;
}

// Without an opening quote the argument ends at the first blank, or at the end of the text. With
// one, it runs to the next unescaped quote, or to the end if none follows; whatever comes after is
// dropped.
std::string FirstExecArgument(const std::string& exec) {
    std::string argument;
    if (exec.empty() || exec.front() != '"')
        return exec.substr(0, exec.find_first_of(" \t"));
    for (std::size_t i = 1; i < exec.size() && exec[i] != '"'; ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size())
            ++i;
        argument += exec[i];
    }
    return argument;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

XdgAutostartFolder::XdgAutostartFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::optional<std::filesystem::path> XdgAutostartFolder::EntryPath(const std::string& name) const {
    // A slash would lead out of the folder and a NUL would cut the path short in the system calls.
    // The explicit length 2 is needed because the NUL would otherwise end the search set. An empty
    // folder would make the path relative to the working directory.
    if (folder_.empty() || name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\0", 2)) != std::string::npos)
        return std::nullopt;
    return folder_ / (name + ".desktop");
}

bool XdgAutostartFolder::Exists(const std::string& name) const {
    const auto path = EntryPath(name);
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file counts as an entry, while a
    // dangling link or a directory does not.
    return path && stat(path->c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Nothing means that the name was refused or the file could not be read; an empty string means
// that it was read but holds no Exec line in the main group.
std::optional<std::string> XdgAutostartFolder::ReadProgram(const std::string& name) const {
    const auto path = EntryPath(name);
    std::string text;
    // An entry is a few lines; anything much longer is not one this program reads.
    if (!path || ReadWholeFile(*path, text, 65536) != ReadOutcome::Read)
        return std::nullopt;
    return ProgramFromEntry(text);
}

bool XdgAutostartFolder::WriteProgram(const std::string& name, const std::string& program) const {
    const auto path = EntryPath(name);
    // The folder has to exist before the file can be written into it, and the chain stops at the
    // first failure. Both modes give access to the owner alone.
    return path && CreateFolders(folder_, 0700) && WriteFileAtomically(*path, EntryText(program), 0600);
}

bool XdgAutostartFolder::Remove(const std::string& name) const {
    const auto path = EntryPath(name);
    // An entry that is already absent also gives false. For a symbolic link, the link goes and its
    // target stays.
    return path && unlink(path->c_str()) == 0;
}

std::string XdgAutostartFolder::EntryText(const std::string& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Taskvale-Zaza\n"
           "Exec=" +
           EscapedStringValue(QuotedExecArgument(program)) +
           "\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// The first Exec line of the main group decides; Exec lines of other groups, such as desktop
// actions, are passed over.
std::string XdgAutostartFolder::ProgramFromEntry(const std::string& entryText) {
    std::istringstream lines(entryText);
    std::string line;
    bool inMainGroup = false;
    while (std::getline(lines, line)) {
        // getline leaves the CR of a CRLF file on the line, and with it the group header would not
        // match below.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.starts_with('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inMainGroup || equals == std::string::npos || Trimmed(line.substr(0, equals)) != "Exec")
            continue;
        // Unescaping has to precede the unquoting: only then does \\$ become the \$ that
        // FirstExecArgument reads as a plain $.
        const std::string exec = Trimmed(UnescapedStringValue(line.substr(equals + 1)));
        return FirstExecArgument(WithoutDoubledPercent(exec));
    }
    return {};
}

} // namespace platform::posix
