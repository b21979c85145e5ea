// The API key carried in the executable's file name.
#include "service/Projectapi.h"

#include <gtest/gtest.h>

using namespace Projectapi;

namespace {

// Checks reading the key from a file name and removing it, both on the same paths. They must
// agree: where no key is found, there is no key-free name either.
const std::string kKey = "Ab3dEf6hIj9lMn2pQr5tUv8xYz1bCd4fGh7jKl0nOp3rSt6vWx9zAb2dEf5hIj8l"; // 64 characters
const std::string kPrefix = "Taskvale-Setup";                                                // 14 characters

} // namespace

TEST(FileNameKeyTest, KeyIsTheLast64OfA78CharacterName) {
    struct Case {
        std::string path;
        std::optional<std::string> key;
        std::optional<std::string> keyFree;
    };
    // Only the part after the last slash, backslash or drive colon and before the first dot is
    // measured: 14 + 64 = 78. Names of 77 and 79 characters give nothing, nor does 13 + "." + 64,
    // which is 78 long but ends at its first dot after 13. A second copy of the key after the dot
    // is removed as well, while one in a folder's name stays.
    const std::vector<Case> cases = {
        {"/opt/taskvale/" + kPrefix + kKey + ".exe", kKey, "/opt/taskvale/" + kPrefix + ".exe"},
        {"C:\\Programme\\Taskvale\\" + kPrefix + kKey + ".exe", kKey,
         "C:\\Programme\\Taskvale\\" + kPrefix + ".exe"},
        {"D:" + kPrefix + kKey + ".exe", kKey, "D:" + kPrefix + ".exe"},
        {kPrefix + kKey, kKey, kPrefix},
        {"/opt/" + kPrefix + kKey + ".tar.gz", kKey, "/opt/" + kPrefix + ".tar.gz"},
        {"/opt/" + kPrefix + kKey + "." + kKey + ".exe", kKey, "/opt/" + kPrefix + "..exe"},
        {"/opt/" + kKey + "/" + kPrefix + kKey + ".exe", kKey, "/opt/" + kKey + "/" + kPrefix + ".exe"},
        {"/opt/" + kPrefix.substr(1) + kKey + ".exe", std::nullopt, std::nullopt},
        {"/opt/" + kPrefix + "x" + kKey + ".exe", std::nullopt, std::nullopt},
        {"/opt/" + kPrefix.substr(1) + "." + kKey + ".exe", std::nullopt, std::nullopt},
        {"/opt/taskvale.exe", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApiKeyFromFileName(c.path), c.key) << c.path;
        EXPECT_EQ(FileNameWithoutApiKey(c.path), c.keyFree) << c.path;
    }
}
