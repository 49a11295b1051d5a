#include "capture/overlay/style/overlay_style.h"

#include "capture/overlay/style/style_color.h"
#include "foundation/theme/color_code.h"
#include "foundation/theme/theme.h"

namespace pictavo::OverlayStyle {

QColor barFill() { return Theme::hudBackground().resolve(Appearance{.dark = true}); }

PICTAVO_STYLE_COLOR(tooltipFill, ColorCode::fromRgb(0x111111))
PICTAVO_STYLE_COLOR(divider, ColorCode::fromRgb(0x3D3D3D))
PICTAVO_STYLE_COLOR(hintText, ColorCode::fromRgb(0xDCDCDC))
PICTAVO_STYLE_COLOR(separatorDot, ColorCode::fromRgb(0x707070))
PICTAVO_STYLE_COLOR(disabledTint, ColorCode::fromRgb(0x707070))
PICTAVO_STYLE_COLOR(cancelTint, ColorCode::fromRgb(0xFF8A8A))
PICTAVO_STYLE_COLOR(keyCapFill, QColor::fromRgbF(1, 1, 1, 0.12f))

}  // namespace pictavo::OverlayStyle
