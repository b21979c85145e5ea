// A setting that the IT department fixed looks locked on the settings page, in the Windows style
// (which Windows programs under Wine and without a theme get) and in Fusion: the slider's handle
// and its labels greyed, and a fixed "no action" named instead of an empty box.
#include "forms/uTrayIcon.h"
#include "settings/SettingsValues.h"
#include "support/Controls.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The part of the slider's picture where its handle is drawn.
QImage HandleOf(QSlider& slider) {
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    option.tickPosition = slider.tickPosition();
    option.tickInterval = slider.tickInterval();
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    const QRect handle =
        slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
    return slider.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(handle);
}

double ShareOfPixelsThatDiffer(const QImage& one, const QImage& other) {
    if (one.size() != other.size() || one.isNull())
        return 0;
    int differing = 0;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            differing += one.pixel(x, y) != other.pixel(x, y);
    return static_cast<double>(differing) / (one.width() * one.height());
}

TEST(LockedControls, AFixedSliderAndItsLabelsLookDisabledInTheWindowsStyleAndInFusion) {
    const QString before = QApplication::style()->name();
    for (const char* styleName : {"Windows", "Fusion"}) {
        SCOPED_TRACE(styleName);
        QStyle* style = QStyleFactory::create(styleName);
        ASSERT_TRUE(style);
        QApplication::setStyle(style);
        StoredSettings own;
        own.interval = 42;
        StoredSettings fixed;
        fixed.interval = 42;
        TFormTrayIcon free, locked;
        free.ShowStoredSettings(own);
        locked.ShowFixedSettings(fixed);
        auto* freeSlider = Find<QSlider>(free, "TInterval");
        auto* lockedSlider = Find<QSlider>(locked, "TInterval");
        ASSERT_EQ(lockedSlider->value(), 42);

        // Most of the handle differs, not merely its outline or the ticks.
        EXPECT_GT(ShareOfPixelsThatDiffer(HandleOf(*freeSlider), HandleOf(*lockedSlider)), 0.3);
        for (const char* label : {"LInterval", "LaInterval"}) {
            EXPECT_FALSE(Find<QLabel>(locked, label)->isEnabled()) << label;
            EXPECT_TRUE(Find<QLabel>(free, label)->isEnabled()) << label;
        }
        EXPECT_EQ(lockedSlider->toolTip(), "Diese Einstellung hat Ihre IT-Abteilung festgelegt.");
        EXPECT_EQ(Find<QLabel>(locked, "LInterval")->toolTip(),
                  "Diese Einstellung hat Ihre IT-Abteilung festgelegt.");
    }
    QApplication::setStyle(QStyleFactory::create(before));
}

TEST(LockedControls, AFixedNoActionIsNamedInItsBox) {
    StoredSettings fixed;
    fixed.checkSingle = -1;
    fixed.checkDouble = 0;
    TFormTrayIcon page;
    page.ShowFixedSettings(fixed);
    auto* single = Find<QComboBox>(page, "CheckSingle");
    auto* twice = Find<QComboBox>(page, "CheckDouble");
    EXPECT_FALSE(single->isEnabled());
    EXPECT_EQ(single->currentText(), "Keine Aktion");
    EXPECT_EQ(page.SingleClickEntry(), -1) << "a click still runs no action";
    EXPECT_EQ(twice->currentText(), "Öffne Nachrichten Fenster");
    EXPECT_FALSE(Find<QLabel>(page, "LabelSingle")->isEnabled());

    // Left unsaved, the page shows again what it showed when it was opened.
    page.show();
    page.close();
    EXPECT_EQ(single->currentText(), "Keine Aktion");
    EXPECT_EQ(page.SingleClickEntry(), -1);
}

} // namespace
