#pragma once

#include <QColor>

#include <cstdint>
#include <optional>

namespace pictavo {

// The appearance a colour is drawn in.
struct Appearance {
  bool dark = false;
  // A high-contrast appearance (as opposed to the system-wide Increase Contrast preference).
  bool highContrast = false;

  // The appearance of the desktop now (SystemAppearance::current()).
  static Appearance current();
  bool operator==(const Appearance&) const = default;
};

// The desktop's appearance and accessibility display options. Foundation keeps the latest answer; the
// application shell feeds changes of the desktop settings in through setCurrent(). Readable from any thread.
struct SystemAppearance {
  bool dark = false;
  bool increaseContrast = false;
  bool reduceTransparency = false;
  bool reduceMotion = false;

  // Before anything was set: dark when the application palette's window colour is dark, every option off.
  static SystemAppearance current();
  static void setCurrent(const SystemAppearance& appearance);
  bool operator==(const SystemAppearance&) const = default;
};

// A named colour of the theme: fixed, following the light and dark appearance (with optional Increase
// Contrast variants), or translucent (opaque while Reduce Transparency is on). Resolved whenever it is used,
// so views follow appearance changes without logic of their own.
class ThemeColor {
 public:
  static ThemeColor fixed(const QColor& color);
  static ThemeColor dynamic(const QColor& light, const QColor& dark,
                            const std::optional<QColor>& contrastLight = std::nullopt,
                            const std::optional<QColor>& contrastDark = std::nullopt);
  static ThemeColor translucent(std::uint32_t rgb, double alpha);

  QColor resolve(const Appearance& appearance) const;
  QColor resolve() const { return resolve(Appearance::current()); }
  operator QColor() const { return resolve(); }

 private:
  enum class Kind { fixed, dynamic, translucent };
  Kind kind_ = Kind::fixed;
  QColor light_;
  QColor dark_;
  std::optional<QColor> contrastLight_;
  std::optional<QColor> contrastDark_;
};

}  // namespace pictavo
