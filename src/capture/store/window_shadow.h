#pragma once

#include <QRectF>

#include <nlohmann/json_fwd.hpp>

namespace pictavo {

// Where the window lies inside a window capture that includes its drop shadow (points, y up).
struct WindowShadow {
  QRectF window;
  double radius = 0;
  bool shown = true;

  // Same position and size, radius and flag.
  friend bool operator==(const WindowShadow& a, const WindowShadow& b) {
    return a.window.x() == b.window.x() && a.window.y() == b.window.y() && a.window.width() == b.window.width() &&
           a.window.height() == b.window.height() && a.radius == b.radius && a.shown == b.shown;
  }
};

nlohmann::json windowShadowJson(const WindowShadow& shadow);
// All three keys are required; throws storejson::JsonFieldError.
WindowShadow windowShadowFromJson(const nlohmann::json& value, const char* key);

}  // namespace pictavo
