// The user's preferred UI languages as Windows lists them, which decide the program's language.
#include "platform/PreferredLanguages.h"

#include <gtest/gtest.h>

#include <iostream>
#include <regex>

TEST(PreferredLanguages, AreTheUsersUiLanguagesByTheirNames) {
    const std::vector<std::string> languages = platform::PreferredUiLanguages();
    ASSERT_FALSE(languages.empty());
    std::cout << "preferred:";
    for (const std::string& language : languages) {
        std::cout << " " << language;
        EXPECT_TRUE(std::regex_match(language, std::regex("[a-z]{2,3}(-[A-Za-z0-9]+)*"))) << language;
    }
    std::cout << "\n";
}
