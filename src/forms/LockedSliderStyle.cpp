#include "forms/LockedSliderStyle.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionSlider>

namespace {
constexpr qreal kTint = 0.6;
}

LockedSliderStyle::LockedSliderStyle(QStyle* base) : QProxyStyle(base) {}

void LockedSliderStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                           QPainter* painter, const QWidget* widget) const {
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_Slider || !slider || (option->state & State_Enabled) ||
        !(slider->subControls & SC_SliderHandle)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    QStyleOptionSlider rest = *slider;
    rest.subControls &= ~SC_SliderHandle;
    QProxyStyle::drawComplexControl(control, &rest, painter, widget);

    // The handle alone, drawn apart and tinted where it is drawn, whatever its shape.
    QStyleOptionSlider handle = *slider;
    handle.subControls = SC_SliderHandle;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QImage image(option->rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter onImage(&image);
        onImage.translate(-option->rect.topLeft());
        QProxyStyle::drawComplexControl(control, &handle, &onImage, widget);
        onImage.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        QColor tint = option->palette.color(QPalette::Disabled, QPalette::Mid);
        tint.setAlphaF(kTint);
        onImage.fillRect(option->rect, tint);
    }
    painter->drawImage(option->rect.topLeft(), image);
}
