#pragma once

#include <QColor>

class QWidget;

namespace pictavo {

// The fixed colours and the drop shadow of the dark heads-up surfaces that the capture overlay and the
// recording interface share. None of them changes with the desktop's appearance.
namespace RecordingBarStyle {

inline constexpr double barRadius = 20;
// The recording setup bar's height.
inline constexpr double barHeight = 72;

const QColor& background();
const QColor& raisedBackground();
const QColor& border();
const QColor& wellFill();
const QColor& hoverFill();
const QColor& activeFill();
const QColor& selectedFill();
const QColor& highlightFill();
const QColor& text();
const QColor& secondaryText();
const QColor& tertiaryText();
const QColor& icon();
const QColor& accentFill();
const QColor& accentFillHover();
const QColor& accentText();
const QColor& levelGreen();
const QColor& recordRed();
const QColor& selectionRed();
const QColor& accent();
const QColor& chipFill();
QColor shadowColor();

// Gives `view` a drop shadow along the rounded rectangle of its bounds, drawn with the view (not by a
// compositor). The shadow follows later size changes by itself.
void applyShadow(QWidget* view, const QColor& color, double cornerRadius, double blurRadius, double offset,
                 double opacity);
// The overlay's bars and menus: black, blur 18, offset 10, opacity 0.4.
void applyHUDShadow(QWidget* view, double cornerRadius);

}  // namespace RecordingBarStyle
}  // namespace pictavo
