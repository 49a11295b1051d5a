#include "assistant/server/mcp_tools.h"

namespace pictavo::MCPTools {

MCPValue property(const char* type, const char* description) {
  return MCPValue{{"type", type}, {"description", description}};
}

const MCPValue& targetProperties() {
  static const MCPValue value = [] {
    MCPValue target = property(
        "string",
        "What to capture: \"screen\" (a whole display; display_id optional, default the main display), "
        "\"window\" (one window, by window_id from list_windows, or by app plus optional title), \"region\" "
        "(x, y, width, height in global points), or \"previous\" (the area the user selected last in Pictavo's "
        "capture overlay, as Capture Previous Area).");
    target["enum"] = {"screen", "window", "region", "previous"};
    MCPValue width = property("number", "For target \"region\": width in points.");
    width["exclusiveMinimum"] = 0;
    MCPValue height = property("number", "For target \"region\": height in points.");
    height["exclusiveMinimum"] = 0;
    return MCPValue{
        {"target", target},
        {"display_id",
         property("integer", "For target \"screen\": a display id from list_displays. Omit for the main display.")},
        {"window_id", property("integer", "For target \"window\": a window id from list_windows.")},
        {"app", property("string",
                         "For target \"window\" without window_id: the application name (case-insensitive "
                         "substring, e.g. \"Firefox\"). The frontmost matching window is used.")},
        {"title", property("string",
                           "For target \"window\": only windows whose title contains this text (case-insensitive).")},
        {"x", property("number",
                       "For target \"region\": left edge in global points (origin top-left of the main display).")},
        {"y", property("number", "For target \"region\": top edge in global points (y goes down).")},
        {"width", width},
        {"height", height},
    };
  }();
  return value;
}

const MCPValue& imageProperties() {
  static const MCPValue value = [] {
    MCPValue format =
        property("string", "Encoding of the returned image. jpeg is smaller for photos and busy screens.");
    format["enum"] = {"png", "jpeg"};
    format["default"] = "png";
    MCPValue maxDimension = property("integer",
                                     "The returned image is scaled down so its longer side is at most this many "
                                     "pixels, to limit image tokens. The copy saved in history keeps full "
                                     "resolution.");
    maxDimension["minimum"] = 64;
    maxDimension["maximum"] = 8192;
    maxDimension["default"] = 1568;
    return MCPValue{{"format", format}, {"max_dimension", maxDimension}};
  }();
  return value;
}

const MCPValue& captureIDProperty() {
  static const MCPValue value =
      property("string", "A capture id from capture_screenshot or list_recent_captures.");
  return value;
}

const MCPValue& filePathProperty() {
  static const MCPValue value = property("string", "An absolute path to an image file (PNG, JPEG, HEIC, TIFF\u2026).");
  return value;
}

const MCPValue& delayProperty() {
  static const MCPValue value = [] {
    MCPValue delay = property("integer", "Seconds to wait before capturing, so a menu or hover state can be opened.");
    delay["minimum"] = 0;
    delay["maximum"] = 10;
    delay["default"] = 0;
    return delay;
  }();
  return value;
}

MCPValue objectSchema(const MCPValue& properties, const std::vector<std::string>& required) {
  MCPValue schema{{"type", "object"},
                  {"properties", properties.is_null() ? MCPValue::object() : properties},
                  {"additionalProperties", false}};
  if (!required.empty()) schema["required"] = required;
  return schema;
}

MCPValue merged(const std::vector<MCPValue>& maps) {
  MCPValue result = MCPValue::object();
  for (const MCPValue& map : maps)
    for (auto it = map.begin(); it != map.end(); ++it) result[it.key()] = it.value();
  return result;
}

MCPValue entry(const std::string& name, const std::string& title, bool readOnly, const std::string& description,
               const MCPValue& inputSchema) {
  return MCPValue{{"name", name},
                  {"title", title},
                  {"description", description},
                  {"inputSchema", inputSchema},
                  {"annotations",
                   {{"title", title},
                    {"readOnlyHint", readOnly},
                    {"destructiveHint", false},
                    {"openWorldHint", false}}}};
}

const MCPValue& catalog() {
  static const MCPValue value = [] {
    MCPValue tools = MCPValue::array();
    for (MCPValue& tool : captureAndReadingEntries()) tools.push_back(std::move(tool));
    for (MCPValue& tool : recordingVideoAndPhoneEntries()) tools.push_back(std::move(tool));
    return tools;
  }();
  return value;
}

const NameSet& listedNames() {
  static const NameSet names = [] {
    NameSet set;
    for (const MCPValue& tool : catalog()) set.insert(tool.at("name").get<std::string>());
    return set;
  }();
  return names;
}

const NameSet& commandLineOnlyNames() {
  static const NameSet names{"open_window"};
  return names;
}

const NameSet& targetArgumentNames() {
  static const NameSet names{"target", "display_id", "window_id", "app", "title", "x", "y", "width", "height"};
  return names;
}

const NameSet& imageOptionNames() {
  static const NameSet names{"format", "max_dimension"};
  return names;
}

const NameSet& outputOptionNames() {
  static const NameSet names{"output_path", "include_image"};
  return names;
}

}  // namespace pictavo::MCPTools
