/*
 * Writes small texts to a file, opens each as an IniFile and asks for the section Anwender and its
 * entry API. The table covers what is accepted and how a value is trimmed; the last test covers
 * paths that must behave like an empty file. The fallback given to ReadString shows whether an
 * answer came from the file.
 */
#include "platform/IniFile.h"
#include "platform/TestUserProfile.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct IniCase {
    std::string description;
    std::string text;
    bool sectionExists;
    // An empty string means that the entry is there without a value, so ReadString must return it
    // and not the fallback.
    std::optional<std::string> api; // nothing: the entry is missing
};

// GoogleTest prints a failing row by this description instead of the whole file text.
void PrintTo(const IniCase& c, std::ostream* out) {
    *out << c.description;
}

class IniFileRules : public testing::TestWithParam<IniCase> {
protected:
    TestUserProfile profile;
};

TEST_P(IniFileRules, ReadsTheApiEntry) {
    const IniCase& c = GetParam();
    const auto path = profile.Folder() / "settings.ini";
    WriteTestFile(path, c.text);
    const platform::IniFile ini(path.string());
    EXPECT_EQ(ini.SectionExists("Anwender"), c.sectionExists);
    EXPECT_EQ(ini.ValueExists("Anwender", "API"), c.api.has_value());
    EXPECT_EQ(ini.ReadString("Anwender", "API", "fallback"), c.api.value_or("fallback"));
}

// Blanks around a value go first, then one matching outer pair of quotes and no more, so a value
// in two pairs keeps the inner one, and a lone or unmatched quote stays. Names ignore case, and
// the first of a repeated entry wins. A broken section line opens no section, so the entry below
// it is not found under Anwender. A section with no entries of its own counts as missing.
INSTANTIATE_TEST_SUITE_P(
    Table, IniFileRules,
    testing::Values(IniCase{"plain", "[Anwender]\nAPI=abc123\n", true, "abc123"},
                    IniCase{"names in other case", "[ANWENDER]\napi=abc123\n", true, "abc123"},
                    IniCase{"double quotes", "[Anwender]\nAPI=\"a key\"\n", true, "a key"},
                    IniCase{"single quotes", "[Anwender]\nAPI='a key'\n", true, "a key"},
                    IniCase{"one pair only", "[Anwender]\nAPI=\"\"a\"\"\n", true, "\"a\""},
                    IniCase{"unmatched quotes", "[Anwender]\nAPI=\"a key'\n", true, "\"a key'"},
                    IniCase{"lone quote", "[Anwender]\nAPI=\"\n", true, "\""},
                    IniCase{"blanks around", "[Anwender]\n  API  =  abc  \r\n", true, "abc"},
                    IniCase{"empty entry", "[Anwender]\nAPI=\n", true, ""},
                    IniCase{"other entry", "[Anwender]\nUser=x\n", true, std::nullopt},
                    IniCase{"section without entries", "[Anwender]\n[Other]\nAPI=abc\n", false, std::nullopt},
                    IniCase{"UTF-8 byte order mark", "\xEF\xBB\xBF[Anwender]\nAPI=abc\n", true, "abc"},
                    IniCase{"broken line skipped", "[Anwender]\nnonsense\nAPI=abc\n", true, "abc"},
                    IniCase{"broken section skipped", "[Anwender\nAPI=abc\n", false, std::nullopt},
                    IniCase{"comments", "; note\n[Anwender]\n# API=old\nAPI=abc\n", true, "abc"},
                    IniCase{"entry before any section", "API=abc\n[Anwender]\nUser=x\n", true, std::nullopt},
                    IniCase{"first of a repeated entry", "[Anwender]\nAPI=one\nAPI=two\n", true, "one"},
                    IniCase{"no line length limit", "[Anwender]\nAPI=" + std::string(300, 'k') + "\n", true,
                            std::string(300, 'k')},
                    IniCase{"empty file", "", false, std::nullopt}));

TEST(IniFile, MissingOversizedOrFolderIsEmpty) {
    TestUserProfile profile;
    const auto oversized = profile.Folder() / "oversized.ini";
    // 2 << 20 is 2097152, so with the 19 bytes before the semicolons the file is just over 2 MiB.
    // The valid entry at its start must not be found either: a file that is too large is refused
    // whole, not read up to a limit.
    WriteTestFile(oversized, "[Anwender]\nAPI=abc\n" + std::string(2 << 20, ';'));
    const auto folder = profile.Folder() / "settings.ini";
    // A folder under an INI name: on Linux a file stream may open it and fail only at the first
    // read.
    std::filesystem::create_directories(folder);
    for (const auto& path : {profile.Folder() / "absent.ini", oversized, folder}) {
        const platform::IniFile ini(path.string());
        EXPECT_FALSE(ini.SectionExists("Anwender")) << path;
        EXPECT_FALSE(ini.ValueExists("Anwender", "API")) << path;
        EXPECT_EQ(ini.ReadString("Anwender", "API", ""), "") << path;
    }
}

} // namespace
