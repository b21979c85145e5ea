// The tray icon's states by their pixels, at every size a notification area asks for, on a light
// and a dark taskbar; the tooltip that goes with them; and that a state is drawn only once.
#include "NotificationFixture.h"

#include "shell/TrayIconImages.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <optional>

namespace {

// Windows 11's taskbar in its light and its dark theme.
const QColor kLightTaskbar(0xF3, 0xF3, 0xF3);
const QColor kDarkTaskbar(0x20, 0x20, 0x20);
// WCAG's least contrast for large text and for the parts of a graphic that carry its meaning.
constexpr double kLeastContrast = 3.0;

double Luminance(QColor colour) {
    const auto linear = [](double channel) {
        channel /= 255.0;
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) + 0.0722 * linear(colour.blue());
}

double Contrast(QColor a, QColor b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage On(const QImage& icon, QColor taskbar) {
    QImage shown(icon.size(), QImage::Format_RGB32);
    shown.fill(taskbar);
    QPainter painter(&shown);
    painter.drawImage(0, 0, icon);
    return shown;
}

QColor Pixel(const QImage& image, int x, int y) {
    return QColor::fromRgba(image.convertToFormat(QImage::Format_ARGB32).pixel(x, y));
}

struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
    void Add(int x, int y) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
    bool Inside(const Box& other) const {
        return left > other.left && right < other.right && top > other.top && bottom < other.bottom;
    }
};

// The pixels of one kind, within `within` when given.
template <class Is> Box Where(const QImage& image, Is is, std::optional<Box> within = std::nullopt) {
    Box box;
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            if (within && (x < within->left || x > within->right || y < within->top || y > within->bottom))
                continue;
            const QColor c = QColor::fromRgba(plain.pixel(x, y));
            if (c.alpha() > 200 && is(c))
                box.Add(x, y);
        }
    return box;
}

// The badge's red, which the icon itself (teal, cream, orange and a lighter red dot) has nowhere.
bool BadgeRed(QColor c) {
    return c.red() > 170 && c.red() < 220 && c.green() < 70 && c.blue() < 70;
}
bool White(QColor c) {
    return c.red() > 200 && c.green() > 200 && c.blue() > 200;
}
bool Amber(QColor c) {
    return c.red() > 220 && c.green() > 150 && c.green() < 200 && c.blue() < 60;
}
bool Grey(QColor c) {
    return std::abs(c.red() - c.green()) <= 2 && std::abs(c.green() - c.blue()) <= 2;
}

// The white between the badge's red in each of its lines: the figures, not the ring around it.
Box Figures(const QImage& image, const Box& red) {
    Box figures;
    for (int y = red.top; y <= red.bottom; ++y) {
        int first = -1, last = -1;
        for (int x = red.left; x <= red.right; ++x)
            if (BadgeRed(Pixel(image, x, y))) {
                first = first < 0 ? x : first;
                last = x;
            }
        for (int x = first + 1; first >= 0 && x < last; ++x)
            if (White(Pixel(image, x, y)))
                figures.Add(x, y);
    }
    return figures;
}

QColor Brightest(const QImage& image, const Box& box) {
    QColor brightest(Qt::black);
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x)
            if (Luminance(Pixel(image, x, y)) > Luminance(brightest))
                brightest = Pixel(image, x, y);
    return brightest;
}

// The badge's own colour: a pixel of it that nothing else covers.
QColor Fill(const QImage& image, const Box& box) {
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x)
            if (const QColor c = Pixel(image, x, y); BadgeRed(c) && c.alpha() == 255)
                return c;
    return {};
}

// Along the badge's middle line, coming from the taskbar: within two pixels of its edge, something
// stands off the taskbar.
bool EdgeStandsOff(const QImage& icon, const Box& badge, QColor taskbar) {
    const QImage shown = On(icon, taskbar);
    const int y = (badge.top + badge.bottom) / 2;
    double best = 1;
    for (int x = std::max(0, badge.left - 2); x <= badge.left + 1; ++x)
        best = std::max(best, Contrast(Pixel(shown, x, y), taskbar));
    return best >= kLeastContrast;
}

TEST(TrayIconImages, TheCountIsABadgeReadableAtEverySizeOnLightAndDarkTaskbars) {
    const TrayIconImages images;
    for (const int size : TrayIconImages::Sizes()) {
        SCOPED_TRACE("size " + std::to_string(size));
        const QImage plain = TrayIconImages::Draw(images.Base(), "", false, size);
        ASSERT_EQ(plain.size(), QSize(size, size));
        EXPECT_TRUE(Where(plain, BadgeRed).Empty()) << "no badge without notifications";
        int oneFigureWidth = 0;
        for (const QString badge : {"3", "42", "99+"}) {
            SCOPED_TRACE(badge.toStdString());
            const QImage icon = TrayIconImages::Draw(images.Base(), badge, false, size);
            const Box red = Where(icon, BadgeRed);
            ASSERT_FALSE(red.Empty());
            EXPECT_LE(red.top, std::max(1, size / 16) + 1) << "in the top right corner";
            EXPECT_GE(red.right, size - 2 - size / 16);
            EXPECT_GE(red.Height(), size * 0.45);
            const Box figures = Figures(icon, red);
            ASSERT_FALSE(figures.Empty()) << "the figures are there";
            EXPECT_TRUE(figures.Inside(red)) << "and stand whole on the badge";
            EXPECT_GE(figures.Height(), std::max(5.0, size * 0.3));
            EXPECT_GE(Contrast(Brightest(icon, figures), Fill(icon, red)), kLeastContrast);
            for (const QColor& taskbar : {kLightTaskbar, kDarkTaskbar})
                EXPECT_TRUE(EdgeStandsOff(icon, red, taskbar)) << "taskbar " << taskbar.name().toStdString();
            if (badge == "3")
                oneFigureWidth = red.Width();
            else
                EXPECT_GE(red.Width(), oneFigureWidth);
        }
    }
}

TEST(TrayIconImages, AFailedPollGreysTheIconUnderAWarningMark) {
    const TrayIconImages images;
    for (const int size : TrayIconImages::Sizes()) {
        SCOPED_TRACE("size " + std::to_string(size));
        const QImage icon = TrayIconImages::Draw(images.Base(), "", true, size);
        const Box mark = Where(icon, Amber);
        ASSERT_FALSE(mark.Empty());
        EXPECT_LE(mark.top, size / 8 + 1);
        EXPECT_GE(mark.right, size - 2 - size / 16);
        EXPECT_TRUE(Where(icon, BadgeRed).Empty()) << "no count while the count is not known";
        EXPECT_FALSE(Where(
                         icon, [](QColor c) { return !Amber(c) && c.red() < 60; }, mark)
                         .Empty())
            << "the mark's ink";
        // Everything but the mark is grey: the teal of the icon is gone.
        const QImage plain = icon.convertToFormat(QImage::Format_ARGB32);
        int coloured = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const bool inMark =
                    x >= mark.left - size / 8 && y <= mark.bottom + size / 8 && x <= mark.right + 1;
                const QColor c = QColor::fromRgba(plain.pixel(x, y));
                if (!inMark && c.alpha() > 0 && !Grey(c))
                    ++coloured;
            }
        EXPECT_EQ(coloured, 0);
        for (const QColor& taskbar : {kLightTaskbar, kDarkTaskbar})
            EXPECT_TRUE(EdgeStandsOff(icon, mark, taskbar)) << "taskbar " << taskbar.name().toStdString();
    }
}

TEST(TrayIconImages, EachStateIsDrawnOnceAndServesEveryScale) {
    struct BadgeCase {
        std::size_t count;
        const char* badge;
    };
    for (const BadgeCase& c :
         {BadgeCase{0, ""}, {1, "1"}, {9, "9"}, {99, "99"}, {100, "99+"}, {123456, "99+"}})
        EXPECT_EQ(TrayIconImages::BadgeText(c.count).toStdString(), c.badge) << c.count;

    TrayIconImages images;
    const qint64 three = images.For({3, {}, {}}).cacheKey();
    EXPECT_EQ(images.For({3, {}, {}}).cacheKey(), three);
    EXPECT_EQ(images.For({3, {}, "Pause bis 14:30"}).cacheKey(), three) << "the tooltip's extra line";
    EXPECT_EQ(images.Drawn(), 1);
    const qint64 many = images.For({100, {}, {}}).cacheKey();
    EXPECT_EQ(images.For({5000, {}, {}}).cacheKey(), many);
    const qint64 failed = images.For({3, "Dienst nicht erreichbar", {}}).cacheKey();
    EXPECT_EQ(images.For({0, "API-Key fehlt", {}}).cacheKey(), failed);
    EXPECT_EQ(images.For({3, {}, {}}).cacheKey(), three);
    EXPECT_EQ(images.Drawn(), 3);

    // At 150 % a 16-pixel place takes the 24-pixel image, drawn for it, not one scaled.
    const QIcon& icon = images.For({3, {}, {}});
    for (const auto& [logical, ratio, pixels] :
         {std::tuple{16, 1.5, 24}, {20, 1.5, 30}, {32, 1.5, 48}, {16, 1.0, 16}}) {
        const QImage image = icon.pixmap(QSize(logical, logical), ratio).toImage();
        EXPECT_EQ(image.size(), QSize(pixels, pixels)) << logical << " at " << ratio;
        EXPECT_EQ(
            image.convertToFormat(QImage::Format_ARGB32),
            TrayIconImages::Draw(images.Base(), "3", false, pixels).convertToFormat(QImage::Format_ARGB32));
    }
}

// The icon and the tooltip as polls leave them.
class TrayStatusAfterPolls : public NotificationFixture {
protected:
    static std::string Tip(TrayProgram& program) {
        return program.Tray().TrayIconHarbolt->toolTip().toStdString();
    }
    static QImage Shown(TrayProgram& program) {
        return program.Tray()
            .TrayIconHarbolt->icon()
            .pixmap(QSize(32, 32))
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
    }
    static QImage Drawing(TrayProgram& program, const QString& badge, bool failed) {
        return TrayIconImages::Draw(program.Tray().Images().Base(), badge, failed, 32)
            .convertToFormat(QImage::Format_ARGB32);
    }
};

TEST_F(TrayStatusAfterPolls, TheIconAndTooltipFollowTheCountAndAreDrawnOncePerState) {
    const auto answerOf = [](int count) {
        std::vector<std::string> notes;
        for (int i = 1; i <= count; ++i)
            notes.push_back(Note(std::to_string(i), "Nachricht " + std::to_string(i)));
        return Answer200(List(notes));
    };
    auto program = StartRecording();
    const int drawnAtStart = program->Tray().Images().Drawn();
    EXPECT_EQ(Tip(*program), "Taskvale-Zaza");
    EXPECT_EQ(Shown(*program), Drawing(*program, "", false));

    for (int poll = 0; poll < 5; ++poll) {
        server.Respond(answerOf(3));
        program->Poll().Timer1Timer();
    }
    EXPECT_EQ(Tip(*program), "Taskvale-Zaza \u2013 3 ungelesen");
    EXPECT_EQ(Shown(*program), Drawing(*program, "3", false));
    EXPECT_EQ(program->Tray().Images().Drawn(), drawnAtStart + 1) << "five polls of three, one drawing";

    server.Respond(answerOf(120));
    program->Poll().Timer1Timer();
    EXPECT_EQ(Tip(*program), "Taskvale-Zaza \u2013 120 ungelesen");
    EXPECT_EQ(Shown(*program), Drawing(*program, "99+", false));

    server.HangUpBeforeHandshake();
    program->Poll().Timer1Timer();
    EXPECT_EQ(Tip(*program), "Taskvale-Zaza \u2013 Dienst nicht erreichbar");
    EXPECT_EQ(Shown(*program), Drawing(*program, "", true));
    program->Tray().ShowExtraLine("Pause bis 14:30");
    EXPECT_EQ(Tip(*program), "Taskvale-Zaza \u2013 Dienst nicht erreichbar\nPause bis 14:30");

    server.Respond(Answer200(R"({"data":[]})"));
    program->Poll().Timer1Timer();
    program->Tray().ShowExtraLine({});
    EXPECT_EQ(Tip(*program), "Taskvale-Zaza");
    EXPECT_EQ(Shown(*program), Drawing(*program, "", false));
    const int drawn = program->Tray().Images().Drawn();
    server.Respond(answerOf(3));
    program->Poll().Timer1Timer();
    EXPECT_EQ(program->Tray().Images().Drawn(), drawn) << "a state seen before is not drawn again";
}

} // namespace
