// Which language the program speaks, from the system's preferred languages.
#include "shell/UiLanguage.h"

#include <gtest/gtest.h>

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
