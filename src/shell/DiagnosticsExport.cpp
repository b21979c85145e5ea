#include "shell/DiagnosticsExport.h"

#include "platform/Utf8Path.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBlock = 512;

// The octal fields of a ustar header, NUL-terminated.
void Octal(char* field, std::size_t width, std::uintmax_t value) {
    std::snprintf(field, width, "%0*llo", static_cast<int>(width - 1),
                  static_cast<unsigned long long>(value));
}

// One member: a ustar header and the contents, padded to whole blocks.
void AddMember(std::ofstream& out, const std::string& name, const std::string& contents,
               std::time_t modified) {
    char header[kBlock] = {};
    std::strncpy(header, name.c_str(), 99);
    Octal(header + 100, 8, 0600);
    Octal(header + 108, 8, 0);
    Octal(header + 116, 8, 0);
    Octal(header + 124, 12, contents.size());
    Octal(header + 136, 12, static_cast<std::uintmax_t>(modified));
    std::memset(header + 148, ' ', 8);
    header[156] = '0';
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    unsigned checksum = 0;
    for (unsigned char c : header)
        checksum += c;
    std::snprintf(header + 148, 8, "%06o", checksum);
    out.write(header, kBlock);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    const std::size_t padding = (kBlock - contents.size() % kBlock) % kBlock;
    const char zeros[kBlock] = {};
    out.write(zeros, static_cast<std::streamsize>(padding));
}

std::string ReadUpTo(const fs::path& path, std::uintmax_t limit) {
    std::ifstream in(path, std::ios::binary);
    std::string contents(static_cast<std::size_t>(limit), '\0');
    in.read(contents.data(), static_cast<std::streamsize>(limit));
    contents.resize(static_cast<std::size_t>(in.gcount()));
    return contents;
}

} // namespace

bool WriteDiagnosticsArchive(const fs::path& target, const std::string& summary,
                             const std::vector<fs::path>& logFiles, std::string& failure,
                             std::uintmax_t maxFileBytes) {
    const fs::path partial = fs::path(target).concat(".partial");
    const std::time_t now = std::time(nullptr);
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) {
            failure = platform::Utf8Text(partial) + ": cannot be written";
            return false;
        }
        AddMember(out, "summary.txt", summary, now);
        for (const fs::path& file : logFiles)
            AddMember(out, "logs/" + platform::Utf8Text(file.filename()), ReadUpTo(file, maxFileBytes), now);
        const char end[2 * kBlock] = {};
        out.write(end, sizeof end);
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(partial, ignored);
            failure = platform::Utf8Text(target) + ": cannot be written";
            return false;
        }
    }
    std::error_code error;
    fs::rename(partial, target, error);
    if (error) {
        fs::remove(partial, error);
        failure = platform::Utf8Text(target) + ": cannot be written";
        return false;
    }
    return true;
}
