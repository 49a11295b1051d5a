#include "foundation/theme/theme_color.h"

#include "foundation/theme/theme.h"

#include <QGuiApplication>
#include <QPalette>

#include <atomic>
#include <mutex>

namespace pictavo {
namespace {

struct AppearanceState {
  std::mutex mutex;
  std::optional<SystemAppearance> value;
};

AppearanceState& appearanceState() {
  static AppearanceState state;
  return state;
}

SystemAppearance initialAppearance() {
  SystemAppearance appearance;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    appearance.dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
  }
  return appearance;
}

}  // namespace

SystemAppearance SystemAppearance::current() {
  AppearanceState& state = appearanceState();
  std::lock_guard lock(state.mutex);
  if (!state.value) state.value = initialAppearance();
  return *state.value;
}

void SystemAppearance::setCurrent(const SystemAppearance& appearance) {
  AppearanceState& state = appearanceState();
  std::lock_guard lock(state.mutex);
  state.value = appearance;
}

Appearance Appearance::current() { return {.dark = SystemAppearance::current().dark, .highContrast = false}; }

ThemeColor ThemeColor::fixed(const QColor& color) {
  ThemeColor c;
  c.kind_ = Kind::fixed;
  c.light_ = c.dark_ = color;
  return c;
}

ThemeColor ThemeColor::dynamic(const QColor& light, const QColor& dark, const std::optional<QColor>& contrastLight,
                               const std::optional<QColor>& contrastDark) {
  ThemeColor c;
  c.kind_ = Kind::dynamic;
  c.light_ = light;
  c.dark_ = dark;
  c.contrastLight_ = contrastLight;
  c.contrastDark_ = contrastDark;
  return c;
}

ThemeColor ThemeColor::translucent(std::uint32_t rgb, double alpha) {
  ThemeColor c;
  c.kind_ = Kind::translucent;
  c.light_ = QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  c.light_.setAlphaF(static_cast<float>(alpha));
  c.dark_ = c.light_;
  return c;
}

QColor ThemeColor::resolve(const Appearance& appearance) const {
  switch (kind_) {
    case Kind::fixed:
      return light_;
    case Kind::translucent: {
      if (!Theme::reduceTransparency()) return light_;
      QColor opaque = light_;
      opaque.setAlphaF(1);
      return opaque;
    }
    case Kind::dynamic: {
      const std::optional<QColor>& contrast = appearance.dark ? contrastDark_ : contrastLight_;
      if (contrast && Theme::isHighContrast(appearance)) return *contrast;
      return appearance.dark ? dark_ : light_;
    }
  }
  return light_;
}

}  // namespace pictavo
