#pragma once

#include <QProxyStyle>

// The style of a slider that the IT department fixed: its own style's drawing, with the handle
// tinted grey while the slider is disabled. Windows' visual styles (and Wine's) draw a disabled
// handle as an enabled one, and the classic Windows style and Fusion fill it with the page's
// own button colour, so that a locked slider would look movable.
class LockedSliderStyle : public QProxyStyle {
public:
    // Draws as `base`, whose ownership it takes.
    explicit LockedSliderStyle(QStyle* base);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
};
