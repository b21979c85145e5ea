// Which language the program speaks, from the system's preferred languages.
#include "shell/UiLanguage.h"
#include "platform/PreferredLanguages.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

TEST(UiLanguage, TheFirstOfGermanAndEnglishAmongThePreferredDecidesAndGermanOtherwise) {
    struct Case {
        QStringList preferred;
        UiLanguage expected;
    };
    const Case cases[] = {
        {{"de-DE", "de-Latn-DE", "de"}, UiLanguage::German},
        {{"de-AT"}, UiLanguage::German},
        {{"en-US", "en"}, UiLanguage::English},
        {{"en-GB"}, UiLanguage::English},
        {{"de", "en-US"}, UiLanguage::German},
        {{"en-US", "de-DE"}, UiLanguage::English},
        {{"fr-FR", "en-GB"}, UiLanguage::English},
        {{"fr-FR", "de-CH", "en-US"}, UiLanguage::German},
        {{"fr-FR"}, UiLanguage::German},
        {{"C"}, UiLanguage::German}, // no language set: LANG=C, as in a bare session
        {{}, UiLanguage::German},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UiLanguageFor(c.preferred), c.expected) << c.preferred.join(",").toStdString();
}

// The system's variables as the README names them: each entry of LANGUAGE in order, then LC_ALL,
// LC_MESSAGES and LANG; the first that names German or English decides, otherwise German.
TEST(UiLanguage, TheFirstVariableThatNamesGermanOrEnglishDecides) {
    struct Case {
        const char* language;
        const char* all;
        const char* messages;
        const char* lang;
        UiLanguage expected;
    };
    const Case cases[] = {
        {"fr", nullptr, nullptr, "en_US.UTF-8", UiLanguage::English},
        {nullptr, "fr_FR.UTF-8", nullptr, "en_US.UTF-8", UiLanguage::English},
        {"pl:it", nullptr, "en_GB.UTF-8", nullptr, UiLanguage::English},
        {"pl:en_GB:de", "de_DE.UTF-8", nullptr, nullptr, UiLanguage::English},
        {"fr:de_AT", nullptr, nullptr, "en_US.UTF-8", UiLanguage::German},
        {"", "", "", "en_US.UTF-8", UiLanguage::English}, // empty ones count as unset
        {"::en", nullptr, nullptr, "de_DE.UTF-8", UiLanguage::English},
        {nullptr, "C", "de_DE@euro", "en_US.UTF-8", UiLanguage::German},
        {nullptr, "C.UTF-8", nullptr, "POSIX", UiLanguage::German},
        {nullptr, nullptr, "en_US.UTF-8", "de_DE.UTF-8", UiLanguage::English},
        {"fr:it", "es_ES.UTF-8", "pt_BR.UTF-8", "nl_NL.UTF-8", UiLanguage::German},
        {nullptr, nullptr, nullptr, nullptr, UiLanguage::German},
    };
    const char* const names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> saved;
    for (const char* name : names)
        saved.push_back(std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
    for (const Case& c : cases) {
        const char* values[] = {c.language, c.all, c.messages, c.lang};
        std::string trace;
        for (int i = 0; i < 4; ++i) {
            if (values[i])
                setenv(names[i], values[i], 1);
            else
                unsetenv(names[i]);
            trace += std::string(names[i]) + "=" + (values[i] ? values[i] : "(unset)") + " ";
        }
        QStringList preferred;
        for (const std::string& language : platform::PreferredUiLanguages())
            preferred.append(QString::fromStdString(language));
        EXPECT_EQ(UiLanguageFor(preferred), c.expected) << trace;
    }
    for (int i = 0; i < 4; ++i) {
        if (saved[i])
            setenv(names[i], saved[i]->c_str(), 1);
        else
            unsetenv(names[i]);
    }
}
