#include "foundation/theme/theme.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/color_code.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace pictavo {
namespace {

QColor themeRgb(int r, int g, int b, double alpha = 1) {
  QColor color = QColor::fromRgb(r, g, b);
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

QColor themeWhite(double alpha = 1) { return themeRgb(255, 255, 255, alpha); }

}  // namespace

namespace Theme {

#define PICTAVO_THEME_FIXED(NAME, R, G, B)                                      \
  const ThemeColor& NAME() {                                                    \
    static const ThemeColor color = ThemeColor::fixed(themeRgb(R, G, B));       \
    return color;                                                               \
  }
#define PICTAVO_THEME_DYNAMIC(NAME, LR, LG, LB, DR, DG, DB)                                      \
  const ThemeColor& NAME() {                                                                     \
    static const ThemeColor color = ThemeColor::dynamic(themeRgb(LR, LG, LB), themeRgb(DR, DG, DB)); \
    return color;                                                                                \
  }
#define PICTAVO_THEME_CONTRAST(NAME, LR, LG, LB, DR, DG, DB, CLR, CLG, CLB, CDR, CDG, CDB)                    \
  const ThemeColor& NAME() {                                                                                  \
    static const ThemeColor color = ThemeColor::dynamic(themeRgb(LR, LG, LB), themeRgb(DR, DG, DB),            \
                                                        themeRgb(CLR, CLG, CLB), themeRgb(CDR, CDG, CDB));      \
    return color;                                                                                             \
  }

PICTAVO_THEME_FIXED(accent, 31, 91, 255)
PICTAVO_THEME_FIXED(accentHover, 42, 103, 255)
PICTAVO_THEME_FIXED(accentPressed, 20, 70, 209)
PICTAVO_THEME_FIXED(white, 255, 255, 255)
PICTAVO_THEME_DYNAMIC(accentText, 20, 70, 209, 155, 186, 255)
PICTAVO_THEME_DYNAMIC(accentSoft, 232, 238, 255, 24, 36, 74)
PICTAVO_THEME_DYNAMIC(accentAdaptive, 31, 91, 255, 111, 155, 255)
PICTAVO_THEME_DYNAMIC(fillSubtle, 244, 244, 244, 39, 39, 39)
PICTAVO_THEME_DYNAMIC(sunkenBackground, 235, 235, 235, 29, 29, 29)
PICTAVO_THEME_DYNAMIC(controlSurface, 255, 255, 255, 44, 44, 44)
PICTAVO_THEME_DYNAMIC(controlSurfaceHover, 247, 247, 247, 52, 52, 52)
PICTAVO_THEME_CONTRAST(separator, 228, 228, 228, 61, 61, 61, 132, 132, 132, 129, 129, 129)
PICTAVO_THEME_CONTRAST(separatorStrong, 209, 209, 209, 78, 78, 78, 115, 115, 115, 159, 159, 159)
PICTAVO_THEME_DYNAMIC(fillSecondary, 240, 240, 240, 53, 53, 53)
PICTAVO_THEME_DYNAMIC(textSecondary, 80, 80, 80, 189, 189, 189)
PICTAVO_THEME_DYNAMIC(textPlaceholder, 105, 105, 105, 159, 159, 159)
PICTAVO_THEME_DYNAMIC(windowBackground, 247, 248, 250, 21, 23, 28)
PICTAVO_THEME_DYNAMIC(sidebarBackground, 239, 241, 245, 27, 30, 36)
PICTAVO_THEME_DYNAMIC(surface, 255, 255, 255, 33, 37, 44)
PICTAVO_THEME_DYNAMIC(surfaceSecondary, 245, 246, 249, 39, 43, 51)
PICTAVO_THEME_CONTRAST(border, 227, 230, 236, 46, 51, 60, 127, 133, 144, 125, 132, 145)
PICTAVO_THEME_DYNAMIC(textTertiary, 91, 97, 112, 166, 173, 186)
PICTAVO_THEME_DYNAMIC(surfaceTertiary, 240, 242, 245, 44, 49, 58)
PICTAVO_THEME_DYNAMIC(surfaceMuted, 241, 243, 246, 42, 47, 56)
PICTAVO_THEME_FIXED(dangerFill, 217, 48, 54)
PICTAVO_THEME_DYNAMIC(danger, 217, 48, 54, 229, 72, 77)
PICTAVO_THEME_DYNAMIC(dangerSoft, 253, 235, 236, 58, 29, 32)
PICTAVO_THEME_DYNAMIC(success, 24, 148, 73, 76, 194, 122)
PICTAVO_THEME_DYNAMIC(successSoft, 227, 244, 234, 24, 53, 38)
PICTAVO_THEME_DYNAMIC(warning, 184, 110, 0, 242, 176, 74)
PICTAVO_THEME_DYNAMIC(warningSoft, 255, 246, 232, 43, 36, 23)
PICTAVO_THEME_CONTRAST(warningBorder, 243, 221, 184, 74, 59, 30, 138, 83, 0, 185, 138, 60)
PICTAVO_THEME_DYNAMIC(infoText, 29, 78, 158, 141, 180, 245)
PICTAVO_THEME_DYNAMIC(infoSoft, 232, 239, 251, 26, 42, 68)
PICTAVO_THEME_DYNAMIC(warningText, 138, 67, 0, 242, 178, 107)
PICTAVO_THEME_DYNAMIC(warningTint, 251, 240, 226, 61, 44, 23)
PICTAVO_THEME_DYNAMIC(successText, 4, 119, 59, 107, 217, 160)
PICTAVO_THEME_DYNAMIC(successTint, 228, 245, 235, 21, 48, 31)
PICTAVO_THEME_FIXED(successFill, 24, 148, 73)
PICTAVO_THEME_DYNAMIC(dangerText, 166, 31, 31, 242, 139, 139)
PICTAVO_THEME_DYNAMIC(dangerTint, 252, 233, 233, 61, 26, 26)
PICTAVO_THEME_FIXED(destructiveFill, 198, 40, 40)
PICTAVO_THEME_FIXED(recordingRed, 255, 90, 90)
PICTAVO_THEME_FIXED(hudFill, 47, 47, 47)
PICTAVO_THEME_FIXED(hudTrack, 61, 61, 61)
PICTAVO_THEME_FIXED(hudControl, 61, 61, 61)
PICTAVO_THEME_FIXED(hudText, 243, 243, 243)
PICTAVO_THEME_FIXED(hudTextSecondary, 179, 179, 179)
PICTAVO_THEME_FIXED(hudCaution, 255, 196, 122)
PICTAVO_THEME_FIXED(hudCautionFill, 61, 44, 23)
PICTAVO_THEME_FIXED(hudSuccessText, 124, 224, 168)
PICTAVO_THEME_FIXED(hudAccent, 138, 174, 255)
PICTAVO_THEME_FIXED(hudAccentFill, 28, 42, 82)
PICTAVO_THEME_FIXED(hudDanger, 242, 56, 44)
PICTAVO_THEME_FIXED(hudWarning, 255, 203, 48)
PICTAVO_THEME_FIXED(hudSuccess, 20, 165, 122)
PICTAVO_THEME_FIXED(paletteBlue, 58, 141, 255)
PICTAVO_THEME_FIXED(hudShade, 27, 29, 33)

#undef PICTAVO_THEME_FIXED
#undef PICTAVO_THEME_DYNAMIC
#undef PICTAVO_THEME_CONTRAST

// The desktop's label colour: near-black text on light, near-white on dark.
const ThemeColor& textPrimary() {
  static const ThemeColor color = ThemeColor::dynamic(themeRgb(0, 0, 0, 0.85), themeWhite(0.85));
  return color;
}

const ThemeColor& accentSelection() {
  static const ThemeColor color = ThemeColor::dynamic(themeRgb(31, 91, 255, 0.22), themeRgb(31, 91, 255, 0.28));
  return color;
}

const ThemeColor& hudBackground() {
  static const ThemeColor color = ThemeColor::translucent(0x212121, 0.96);
  return color;
}

const ThemeColor& hudBorder() {
  static const ThemeColor color =
      ThemeColor::dynamic(themeWhite(0.12), themeWhite(0.12), themeWhite(0.45), themeWhite(0.45));
  return color;
}

const ThemeColor& scrim() {
  static const ThemeColor color = ThemeColor::fixed(themeRgb(0, 0, 0, 0.45));
  return color;
}

ThemeColor dynamic(const QColor& light, const QColor& dark, const std::optional<QColor>& contrastLight,
                   const std::optional<QColor>& contrastDark) {
  return ThemeColor::dynamic(light, dark, contrastLight, contrastDark);
}

ThemeColor translucent(std::uint32_t rgb, double alpha) { return ThemeColor::translucent(rgb, alpha); }

const std::vector<PaletteEntry>& annotationPalette() {
  static const std::vector<PaletteEntry> palette{
      {L10n::localized(QStringLiteral("Red")), hudDanger().resolve({})},
      {L10n::localized(QStringLiteral("Yellow")), hudWarning().resolve({})},
      {L10n::localized(QStringLiteral("Green")), hudSuccess().resolve({})},
      {L10n::localized(QStringLiteral("Blue")), paletteBlue().resolve({})},
      {L10n::localized(QStringLiteral("Purple")), themeRgb(168, 79, 204)},
      {L10n::localized(QStringLiteral("White")), themeRgb(255, 255, 255)},
      {L10n::localized(QStringLiteral("Black")), hudShade().resolve({})},
  };
  return palette;
}

QString darkVariant(const QString& hex) {
  static const std::array<std::pair<const char*, const char*>, 6> replacements{{
      {"#FA5151", "#F2382C"},
      {"#FFC300", "#FFCB30"},
      {"#07C160", "#14A57A"},
      {"#10AEFF", "#3A8DFF"},
      {"#6467F0", "#A84FCC"},
      {"#191919", "#1B1D21"},
  }};
  const QString upper = hex.toUpper();
  for (const auto& [key, replacement] : replacements) {
    if (upper == QLatin1StringView(key)) return QString::fromLatin1(replacement);
  }
  return hex;
}

int qtFontWeight(double weight) {
  // Anchors: the platform-neutral weights and the CSS-style weights Qt uses.
  static constexpr std::array<std::pair<double, double>, 9> anchors{{
      {FontWeight::ultraLight, 100},
      {FontWeight::thin, 200},
      {FontWeight::light, 300},
      {FontWeight::regular, 400},
      {FontWeight::medium, 500},
      {FontWeight::semibold, 600},
      {FontWeight::bold, 700},
      {FontWeight::heavy, 800},
      {FontWeight::black, 900},
  }};
  if (!(weight > anchors.front().first)) return 100;
  if (weight >= anchors.back().first) return 900;
  for (std::size_t i = 1; i < anchors.size(); ++i) {
    if (weight <= anchors[i].first) {
      const auto [w0, q0] = anchors[i - 1];
      const auto [w1, q1] = anchors[i];
      return static_cast<int>(std::lround(q0 + (weight - w0) / (w1 - w0) * (q1 - q0)));
    }
  }
  return 400;
}

namespace {

struct FontCache {
  std::mutex mutex;
  // Doubles compare as numbers, so -0 and +0 are one key.
  std::map<std::tuple<FontKind, double, double>, QFont> fonts;
};

FontCache& fontCache() {
  static FontCache cache;
  return cache;
}

QFont makeFont(FontKind kind, double size, double weight) {
  QFont font;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    // Digits use the proportional system font: Qt 6.4 cannot ask for tabular figures.
    font = QFontDatabase::systemFont(kind == FontKind::mono ? QFontDatabase::FixedFont
                                                             : QFontDatabase::GeneralFont);
  } else if (kind == FontKind::mono) {
    font.setFamily(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
  }
  // The design's sizes are pixels (one point is one pixel); a point size would grow by the display's dpi / 72.
  if (std::isfinite(size) && size > 0) font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
  font.setWeight(static_cast<QFont::Weight>(qtFontWeight(weight)));
  return font;
}

}  // namespace

QFont cachedFont(FontKind kind, double size, double weight) {
  if (std::isnan(size) || std::isnan(weight)) return makeFont(kind, size, weight);
  FontCache& cache = fontCache();
  std::lock_guard lock(cache.mutex);
  const auto key = std::make_tuple(kind, size, weight);
  if (const auto found = cache.fonts.find(key); found != cache.fonts.end()) return found->second;
  QFont font = makeFont(kind, size, weight);
  if (cache.fonts.size() < fontCacheLimit) cache.fonts.emplace(key, font);
  return font;
}

std::size_t cachedFontCount() {
  FontCache& cache = fontCache();
  std::lock_guard lock(cache.mutex);
  return cache.fonts.size();
}

QFont font(double size, double weight) { return cachedFont(FontKind::system, size, weight); }
QFont monoFont(double size, double weight) { return cachedFont(FontKind::mono, size, weight); }
QFont digitsFont(double size, double weight) { return cachedFont(FontKind::digits, size, weight); }

bool reduceTransparency() { return SystemAppearance::current().reduceTransparency; }

bool isHighContrast(const std::optional<Appearance>& appearance) {
  if (appearance && appearance->highContrast) return true;
  return SystemAppearance::current().increaseContrast;
}

}  // namespace Theme

namespace Motion {
bool reduceMotion() { return SystemAppearance::current().reduceMotion; }
}  // namespace Motion

}  // namespace pictavo
