#include "service/Projectapi.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kKey = "0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789ABCDEF";
const std::string kMixedKey = "AbCdEfGhIjKlMnOpQrStUvWxYz0123456789aBcDeFgHiJkLmNoPqRsTuVwXyZ-_";
const std::string kPrefix = "Taskvale-Setup"; // 14 characters

struct NameCase {
    const char* name;
    std::string path;
    std::string key;     // "none" when the name carries none
    std::string keyFree; // "none" likewise
};

class FileNameKey : public testing::TestWithParam<NameCase> {};

TEST_P(FileNameKey, YieldsTheKeyAndTheKeyFreePath) {
    const NameCase& c = GetParam();
    EXPECT_EQ(Projectapi::ApiKeyFromFileName(c.path), c.key);
    EXPECT_EQ(Projectapi::FileNameWithoutApiKey(c.path), c.keyFree);
}

const std::string kFolder = "/home/user/Programme/";

INSTANTIATE_TEST_SUITE_P(
    , FileNameKey,
    testing::Values(
        NameCase{"PrefixKeyAndExtension", kFolder + kPrefix + kKey + ".exe", kKey, kFolder + kPrefix + ".exe"},
        NameCase{"NoExtension", kFolder + kPrefix + kKey, kKey, kFolder + kPrefix},
        NameCase{"Remaining77Characters", kFolder + kPrefix.substr(1) + kKey + ".exe", "none", "none"},
        NameCase{"Remaining79Characters", kFolder + "x" + kPrefix + kKey + ".exe", "none", "none"},
        NameCase{"TwoExtensions", kFolder + kPrefix + kKey + ".x64.exe", kKey, kFolder + kPrefix + ".x64.exe"},
        NameCase{"DotInsideTheName", kFolder + "Taskvale.Setup" + kKey + ".exe", "none", "none"},
        NameCase{"KeyTwiceInTheNameAndOnceInTheFolder",
                 "/home/" + kKey + "/" + kPrefix + kKey + "." + kKey + ".exe", kKey,
                 "/home/" + kKey + "/" + kPrefix + "..exe"},
        NameCase{"MixedCaseKeyTakenUnchanged", kFolder + kPrefix + kMixedKey + ".exe", kMixedKey,
                 kFolder + kPrefix + ".exe"},
        NameCase{"BackslashEndsTheFolder", "C:\\Programme\\" + kPrefix + kKey + ".exe", kKey,
                 "C:\\Programme\\" + kPrefix + ".exe"},
        NameCase{"DriveColonEndsTheFolder", "C:" + kPrefix + kKey + ".exe", kKey, "C:" + kPrefix + ".exe"},
        NameCase{"KeyOnlyInTheFolder", "/home/" + kPrefix + kKey + "/taskvale-zaza", "none", "none"}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

} // namespace
