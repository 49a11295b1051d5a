#include "capture/store/window_shadow.h"

#include "capture/store/store_json.h"

namespace pictavo {

nlohmann::json windowShadowJson(const WindowShadow& shadow) {
  nlohmann::json object = nlohmann::json::object();
  object["window"] = storejson::rectJson(shadow.window);
  object["radius"] = shadow.radius;
  object["shown"] = shadow.shown;
  return object;
}

WindowShadow windowShadowFromJson(const nlohmann::json& value, const char* key) {
  using namespace storejson;
  if (!value.is_object()) fail(key, "expected an object");
  WindowShadow shadow;
  shadow.window = toRect(required(value, "window"), "window");
  shadow.radius = toDouble(required(value, "radius"), "radius");
  shadow.shown = toBool(required(value, "shown"), "shown");
  return shadow;
}

}  // namespace pictavo
