#include "video/timeline/video_editor_style.h"

#include "foundation/theme/theme.h"

namespace pictavo::VideoEditorStyle {
namespace {

QColor styleColor(std::uint32_t rgb, double alpha = 1) {
  QColor color = QColor::fromRgb(QRgb(rgb));
  color.setAlphaF(float(alpha));
  return color;
}

}  // namespace

// Function-local statics: made once, on first use, safely when two threads ask first.
#define PICTAVO_EDITOR_COLOR(name, ...) \
  const QColor& name() {                \
    static const QColor color = __VA_ARGS__; \
    return color;                       \
  }

PICTAVO_EDITOR_COLOR(stage, styleColor(0x0F1114))
PICTAVO_EDITOR_COLOR(background, styleColor(0x181A1F))
PICTAVO_EDITOR_COLOR(track, styleColor(0x20232A))
PICTAVO_EDITOR_COLOR(zoomFill, styleColor(0x3B2F7E))
PICTAVO_EDITOR_COLOR(zoomSelected, styleColor(0x5B47CF))
PICTAVO_EDITOR_COLOR(zoomAccent, styleColor(0xB0A3FF))
PICTAVO_EDITOR_COLOR(speedFill, styleColor(0x12474A))
PICTAVO_EDITOR_COLOR(speedSelected, styleColor(0x14837C))
PICTAVO_EDITOR_COLOR(speedAccent, styleColor(0x6EE7D8))
PICTAVO_EDITOR_COLOR(pointerFill, styleColor(0x2E3440))
PICTAVO_EDITOR_COLOR(pointerSelected, styleColor(0x4C566A))
PICTAVO_EDITOR_COLOR(pointerAccent, styleColor(0xC7D0DC))
PICTAVO_EDITOR_COLOR(maskFill, styleColor(0x173A5E))
PICTAVO_EDITOR_COLOR(maskSelected, styleColor(0x2368AD))
PICTAVO_EDITOR_COLOR(maskAccent, styleColor(0x86C8FF))
PICTAVO_EDITOR_COLOR(keyFill, styleColor(0x4A3912))
PICTAVO_EDITOR_COLOR(keyAccent, styleColor(0xFFC857))
PICTAVO_EDITOR_COLOR(captionFill, styleColor(0x4A2440))
PICTAVO_EDITOR_COLOR(captionCurrent, styleColor(0x8A3A78))
PICTAVO_EDITOR_COLOR(captionAccent, styleColor(0xFF9BD8))
PICTAVO_EDITOR_COLOR(cutFill, styleColor(0xE5484D, 0.22))
PICTAVO_EDITOR_COLOR(cutAccent, styleColor(0xFF7A7F))
PICTAVO_EDITOR_COLOR(playhead, dark(Theme::hudDanger()))
PICTAVO_EDITOR_COLOR(snapGuide, styleColor(0xFFD166))
PICTAVO_EDITOR_COLOR(marker, styleColor(0x7BD88F))

#undef PICTAVO_EDITOR_COLOR

QColor dark(const ThemeColor& color) { return color.resolve(Appearance{.dark = true, .highContrast = false}); }

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

}  // namespace pictavo::VideoEditorStyle
