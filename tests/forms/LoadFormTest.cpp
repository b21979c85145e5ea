/*
 * Checks the loading window, with the pauses it asks for collected as numbers by a recording
 * desktop so that they can be compared exactly.
 */
#include "forms/uLoadForm.h"
#include "support/Controls.h"
#include "support/RecordingDesktop.h"

#include <gtest/gtest.h>

namespace {

TEST(LoadForm, StepsFillTheBarInTensAndStopAtFull) {
    RecordingDesktop desktop;
    TFormLoad form(nullptr, desktop);
    // Ten steps of 10 reach 100; the eleventh and twelfth must leave the bar there rather than run
    // past it or start again.
    const int expected[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100, 100};
    for (int position : expected) {
        form.StepProgress();
        EXPECT_EQ(LoadingPosition(form), position);
    }
    // Twelve steps give twelve entries of 100, so a missing, extra or different pause fails.
    EXPECT_EQ(desktop.pauses, std::vector<int>(std::size(expected), 100)) << "a full bar still pauses";
}

TEST(LoadForm, TextIsShownUnchangedWithoutAPause) {
    RecordingDesktop desktop;
    TFormLoad form(nullptr, desktop);
    EXPECT_EQ(LoadingText(form), "Wird geladen");
    form.SetZazaText("Open Registry");
    EXPECT_EQ(LoadingText(form), "Open Registry");
    // An empty text has to replace the previous one, not be ignored.
    form.SetZazaText("");
    EXPECT_EQ(LoadingText(form), "");
    EXPECT_TRUE(desktop.pauses.empty());
}

TEST(LoadForm, HasNoWindowButtonsAndNoTaskbarEntry) {
    RecordingDesktop desktop;
    TFormLoad form(nullptr, desktop);
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_EQ(form.windowType(), Qt::Tool) << "tool windows get no taskbar button";
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(form.size(), QSize(320, 44));
}

} // namespace
