#include "capture/overlay/style/recording_bar_style.h"

#include "capture/overlay/style/overlay_surface_effect.h"
#include "capture/overlay/style/style_color.h"
#include "foundation/theme/color_code.h"

namespace pictavo::RecordingBarStyle {

namespace {
QColor whiteAlpha(double alpha) { return QColor::fromRgbF(1, 1, 1, float(alpha)); }
}  // namespace

PICTAVO_STYLE_COLOR(background, QColor::fromRgbF(24 / 255.f, 26 / 255.f, 31 / 255.f, 0.92f))
PICTAVO_STYLE_COLOR(raisedBackground, QColor::fromRgbF(28 / 255.f, 30 / 255.f, 36 / 255.f, 0.94f))
PICTAVO_STYLE_COLOR(border, whiteAlpha(0.10))
PICTAVO_STYLE_COLOR(wellFill, whiteAlpha(0.06))
PICTAVO_STYLE_COLOR(hoverFill, whiteAlpha(0.10))
PICTAVO_STYLE_COLOR(activeFill, whiteAlpha(0.16))
PICTAVO_STYLE_COLOR(selectedFill, whiteAlpha(0.14))
PICTAVO_STYLE_COLOR(highlightFill, whiteAlpha(0.16))
PICTAVO_STYLE_COLOR(text, ColorCode::fromRgb(0xE6E8EC))
PICTAVO_STYLE_COLOR(secondaryText, ColorCode::fromRgb(0xA6ADBA))
PICTAVO_STYLE_COLOR(tertiaryText, ColorCode::fromRgb(0x8E95A3))
PICTAVO_STYLE_COLOR(icon, ColorCode::fromRgb(0xC9CDD6))
PICTAVO_STYLE_COLOR(accentFill, QColor::fromRgbF(31 / 255.f, 91 / 255.f, 1.f, 0.22f))
PICTAVO_STYLE_COLOR(accentFillHover, QColor::fromRgbF(31 / 255.f, 91 / 255.f, 1.f, 0.30f))
PICTAVO_STYLE_COLOR(accentText, ColorCode::fromRgb(0x9BBAFF))
PICTAVO_STYLE_COLOR(levelGreen, ColorCode::fromRgb(0x4CC27A))
PICTAVO_STYLE_COLOR(recordRed, ColorCode::fromRgb(0xE5484D))
PICTAVO_STYLE_COLOR(selectionRed, ColorCode::fromRgb(0xFF4D55))
PICTAVO_STYLE_COLOR(accent, ColorCode::fromRgb(0x1F5BFF))
PICTAVO_STYLE_COLOR(chipFill, QColor::fromRgbF(12 / 255.f, 14 / 255.f, 18 / 255.f, 0.72f))

QColor shadowColor() { return Qt::black; }

void applyShadow(QWidget* view, const QColor& color, double cornerRadius, double blurRadius, double offset,
                 double opacity) {
  if (!view) return;
  OverlaySurfaceEffect::of(view)->setShadow(
      OverlaySurfaceEffect::Shadow{color, cornerRadius, blurRadius, offset, opacity});
}

void applyHUDShadow(QWidget* view, double cornerRadius) { applyShadow(view, shadowColor(), cornerRadius, 18, 10, 0.4); }

}  // namespace pictavo::RecordingBarStyle
