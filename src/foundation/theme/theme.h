#pragma once

#include "foundation/theme/theme_color.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>
#include <vector>

namespace pictavo {

// The application's visual constants: named colours, the annotation palette, cached system fonts, corner
// radii and the accessibility queries. Every view takes its colours and fonts from here. Colours are created
// once on first use and may be read from any thread.
namespace Theme {

// Colours, in the order the design lists them.
const ThemeColor& accent();
const ThemeColor& accentHover();
const ThemeColor& accentPressed();
const ThemeColor& white();
const ThemeColor& accentText();
const ThemeColor& accentSoft();
const ThemeColor& accentAdaptive();
const ThemeColor& fillSubtle();
const ThemeColor& sunkenBackground();
const ThemeColor& controlSurface();
const ThemeColor& controlSurfaceHover();
const ThemeColor& separator();
const ThemeColor& separatorStrong();
const ThemeColor& fillSecondary();
const ThemeColor& textPrimary();
const ThemeColor& textSecondary();
const ThemeColor& textPlaceholder();
const ThemeColor& windowBackground();
const ThemeColor& sidebarBackground();
const ThemeColor& surface();
const ThemeColor& surfaceSecondary();
const ThemeColor& border();
const ThemeColor& textTertiary();
const ThemeColor& surfaceTertiary();
const ThemeColor& surfaceMuted();
const ThemeColor& accentSelection();
const ThemeColor& dangerFill();
const ThemeColor& danger();
const ThemeColor& dangerSoft();
const ThemeColor& success();
const ThemeColor& successSoft();
const ThemeColor& warning();
const ThemeColor& warningSoft();
const ThemeColor& warningBorder();
const ThemeColor& infoText();
const ThemeColor& infoSoft();
const ThemeColor& warningText();
const ThemeColor& warningTint();
const ThemeColor& successText();
const ThemeColor& successTint();
const ThemeColor& successFill();
const ThemeColor& dangerText();
const ThemeColor& dangerTint();
const ThemeColor& destructiveFill();
const ThemeColor& recordingRed();
const ThemeColor& hudBackground();
const ThemeColor& hudFill();
const ThemeColor& hudTrack();
const ThemeColor& hudBorder();
const ThemeColor& hudControl();
const ThemeColor& hudText();
const ThemeColor& hudTextSecondary();
const ThemeColor& hudCaution();
const ThemeColor& hudCautionFill();
const ThemeColor& hudSuccessText();
const ThemeColor& hudAccent();
const ThemeColor& hudAccentFill();
const ThemeColor& scrim();
const ThemeColor& hudDanger();
const ThemeColor& hudWarning();
const ThemeColor& hudSuccess();
const ThemeColor& paletteBlue();
const ThemeColor& hudShade();

// A colour of a view's own that follows the appearance.
ThemeColor dynamic(const QColor& light, const QColor& dark, const std::optional<QColor>& contrastLight = std::nullopt,
                   const std::optional<QColor>& contrastDark = std::nullopt);
// 0xRRGGBB with an alpha that becomes 1 while Reduce Transparency is on.
ThemeColor translucent(std::uint32_t rgb, double alpha);

// The seven annotation colours; settings store an index into this list.
struct PaletteEntry {
  QString name;  // localised once, on first use
  QColor color;
};
const std::vector<PaletteEntry>& annotationPalette();

// The palette colour that replaces one of six older colour codes; any other text comes back unchanged.
QString darkVariant(const QString& hex);

// Font weights on the platform-neutral scale (regular 0, bold 0.4).
namespace FontWeight {
inline constexpr double ultraLight = -0.8;
inline constexpr double thin = -0.6;
inline constexpr double light = -0.4;
inline constexpr double regular = 0;
inline constexpr double medium = 0.23;
inline constexpr double semibold = 0.3;
inline constexpr double bold = 0.4;
inline constexpr double heavy = 0.56;
inline constexpr double black = 0.62;
}  // namespace FontWeight

enum class FontKind : unsigned char { system, mono, digits };

// Sized in pixels: `size` (rounded to a whole pixel) is the design size whatever the display's dpi.
QFont font(double size, double weight = FontWeight::regular);
QFont monoFont(double size, double weight = FontWeight::regular);
QFont digitsFont(double size, double weight = FontWeight::regular);
// The cache behind the three: at most fontCacheLimit keys; further keys make a new font each call.
QFont cachedFont(FontKind kind, double size, double weight);
inline constexpr std::size_t fontCacheLimit = 512;
std::size_t cachedFontCount();
// The Qt weight (100...900) for a weight of the scale above.
int qtFontWeight(double weight);

inline constexpr double cornerRadiusSmall = 6;
inline constexpr double cornerRadiusMedium = 8;
inline constexpr double cornerRadiusLarge = 12;
inline constexpr double cornerRadiusXLarge = 14;

bool reduceTransparency();
// True for a high-contrast appearance, else the Increase Contrast preference.
bool isHighContrast(const std::optional<Appearance>& appearance);

}  // namespace Theme

// The Reduce Motion preference; each animating view decides what it does with it.
namespace Motion {
bool reduceMotion();
}

}  // namespace pictavo
