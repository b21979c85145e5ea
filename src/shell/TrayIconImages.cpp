#include "shell/TrayIconImages.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::array<int, 9> kSizes = {16, 20, 24, 30, 32, 36, 40, 48, 64};
constexpr std::size_t kKeptStates = 16;
constexpr std::size_t kLargestCount = 99;
const QString kWarningState = "!";
// Figures narrower than this are hard to tell apart; the font becomes smaller instead.
constexpr double kNarrowest = 0.6;

// Red with white figures, and a white ring that sets the badge off a dark taskbar; on a light one
// the red does.
const QColor kBadgeFill(0xC6, 0x28, 0x28);
const QColor kBadgeRing(0xFF, 0xFF, 0xFF);
const QColor kBadgeText(0xFF, 0xFF, 0xFF);
// Amber with a dark mark, and a dark ring for a light taskbar.
const QColor kWarningFill(0xFF, 0xB3, 0x00);
const QColor kWarningInk(0x21, 0x21, 0x21);

QFont BadgeFont(double pixelSize) {
    QFont font;
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    return font;
}

// A pill of `height` in the image's top right corner, over the icon's own dot, as wide as the
// text needs. The figures take about two thirds of the pill's height and are centred on their
// ink rather than their line box, since figures sit high in the line. Where they would be wider
// than the icon ("99+" at 16 pixels) they are narrowed, which keeps them as tall and readable.
void DrawBadge(QPainter& painter, int size, double height, const QString& text, const QColor& fill,
               const QColor& ring, const QColor& ink) {
    const double ringWidth = std::max(1.0, std::floor(size / 16.0));
    const double innerHeight = height - 2 * ringWidth;
    const double padding = std::max(1.0, innerHeight / 5);
    double pixelSize = innerHeight * 0.95;
    QFont font = BadgeFont(pixelSize);
    QRectF bounds = QFontMetricsF(font).tightBoundingRect(text);
    const double room = size - 2 * ringWidth - 2 * padding;
    double narrowing = std::min(1.0, room / bounds.width());
    while (narrowing < kNarrowest && pixelSize > 6) {
        pixelSize -= 0.5;
        font = BadgeFont(pixelSize);
        bounds = QFontMetricsF(font).tightBoundingRect(text);
        narrowing = std::min(1.0, room / bounds.width());
    }
    const double width =
        std::min<double>(size, std::max(height, bounds.width() * narrowing + 2 * ringWidth + 2 * padding));
    const QRectF outer(size - width, 0, width, height);
    QPainterPath pill;
    pill.addRoundedRect(outer, height / 2, height / 2);
    painter.fillPath(pill, ring);
    QPainterPath inner;
    const QRectF innerRect = outer.adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth);
    inner.addRoundedRect(innerRect, innerRect.height() / 2, innerRect.height() / 2);
    painter.fillPath(inner, fill);
    painter.setFont(font);
    painter.setPen(ink);
    const QPointF centre = innerRect.center();
    painter.save();
    painter.translate(centre);
    painter.scale(narrowing, 1);
    painter.drawText(QPointF(-(bounds.left() + bounds.right()) / 2, -(bounds.top() + bounds.bottom()) / 2),
                     text);
    painter.restore();
}

void MakeGrey(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Premultiplied: the grey of premultiplied channels is the premultiplied grey.
            const int grey = qGray(line[x]);
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
}

} // namespace

TrayIconImages::TrayIconImages() : base_(":/icons/taskvale-zaza.png") {}

std::span<const int> TrayIconImages::Sizes() {
    return kSizes;
}

QString TrayIconImages::BadgeText(std::size_t count) {
    if (count == 0)
        return {};
    return count > kLargestCount ? QString("%1+").arg(kLargestCount) : QString::number(count);
}

QImage TrayIconImages::Draw(const QImage& base, const QString& badge, bool failed, int size) {
    QImage image = base.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (failed)
        MakeGrey(image);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (failed)
        DrawBadge(painter, size, std::max(10.0, std::round(size * 0.6)), kWarningState, kWarningFill,
                  kWarningInk, kWarningInk);
    else if (!badge.isEmpty())
        DrawBadge(painter, size, std::max(11.0, std::round(size * 0.62)), badge, kBadgeFill, kBadgeRing,
                  kBadgeText);
    painter.end();
    return image;
}

const QIcon& TrayIconImages::For(const TrayStatus& status) {
    const bool failed = !status.problem.isEmpty();
    const QString state = failed ? kWarningState : BadgeText(status.count);
    const auto kept =
        std::find_if(icons_.begin(), icons_.end(), [&](const auto& icon) { return icon.first == state; });
    if (kept != icons_.end()) {
        std::rotate(kept, kept + 1, icons_.end());
        return icons_.back().second;
    }
    QIcon icon;
    for (const int size : kSizes)
        icon.addPixmap(QPixmap::fromImage(Draw(base_, failed ? QString() : state, failed, size)));
    ++drawn_;
    if (icons_.size() == kKeptStates)
        icons_.erase(icons_.begin());
    icons_.emplace_back(state, std::move(icon));
    return icons_.back().second;
}
