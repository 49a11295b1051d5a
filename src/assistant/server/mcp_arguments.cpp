#include "assistant/server/mcp_arguments.h"

#include "platform/json/json_qt.h"

#include <QString>

#include <cmath>

namespace pictavo::MCPArguments {

namespace {

[[noreturn]] void refuse(std::string message) { throw MCPArgumentError{std::move(message)}; }

const MCPValue* given(const std::string& key, const MCPValue& arguments) {
  const auto found = arguments.find(key);
  if (found == arguments.end() || found->is_null()) return nullptr;
  return &*found;
}

std::string joinedNames(const MCPTools::NameSet& names) {
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return joined;
}

std::optional<double> coordinate(const std::string& key, const MCPValue& arguments) {
  const MCPValue* value = given(key, arguments);
  if (!value)
    refuse("Target \"region\" needs \"x\", \"y\", \"width\" and \"height\" in points; " + quoted(key) +
           " is missing.");
  const std::optional<double> number = MCPJSON::number(*value);
  if (!number) refuse(quoted(key) + " must be a number.");
  if (std::fabs(*number) > 100000) refuse(quoted(key) + " is out of range.");
  return number;
}

struct TargetWord {
  const char* word;
  MCPTools::NameSet takes;
};

const TargetWord targetWords[] = {
    {"screen", {"target", "display_id"}},
    {"window", {"target", "window_id", "app", "title"}},
    {"region", {"target", "x", "y", "width", "height"}},
    {"previous", {"target"}},
};

}  // namespace

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

std::string lowercased(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

void checkAllowed(const MCPValue& arguments, const MCPTools::NameSet& allowed) {
  // Object keys are kept in code-point order, so the first unknown one in iteration order is the one to name.
  for (auto it = arguments.begin(); it != arguments.end(); ++it) {
    if (allowed.contains(it.key())) continue;
    std::string message = "Unknown argument " + quoted(it.key()) + ".";
    if (allowed.empty())
      message += " This tool takes no arguments.";
    else
      message += " Allowed: " + joinedNames(allowed) + ".";
    refuse(message);
  }
}

bool isPresent(const std::string& key, const MCPValue& arguments) { return given(key, arguments) != nullptr; }

std::optional<std::string> string(const std::string& key, const MCPValue& arguments) {
  const MCPValue* value = given(key, arguments);
  if (!value) return std::nullopt;
  if (!value->is_string()) refuse(quoted(key) + " must be a string.");
  return value->get<std::string>();
}

std::optional<bool> boolean(const std::string& key, const MCPValue& arguments) {
  const MCPValue* value = given(key, arguments);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) refuse(quoted(key) + " must be true or false.");
  return value->get<bool>();
}

std::optional<std::int64_t> wholeNumber(const std::string& key, const MCPValue& arguments, std::int64_t min,
                                        std::int64_t max) {
  const MCPValue* value = given(key, arguments);
  if (!value) return std::nullopt;
  const std::optional<double> number = MCPJSON::number(*value);
  if (!number) refuse(quoted(key) + " must be a number.");
  const double rounded = std::round(*number);
  if (rounded != *number || rounded < static_cast<double>(min) || rounded > static_cast<double>(max))
    refuse(quoted(key) + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
           ".");
  return static_cast<std::int64_t>(rounded);
}

std::optional<QUuid> captureID(const MCPValue& arguments) {
  const std::optional<std::string> text = string("capture_id", arguments);
  if (!text) return std::nullopt;
  const std::optional<QUuid> uuid = json::parseUuid(trimmed(*text));
  if (!uuid) refuse(quoted("capture_id") + " must be a capture id such as the ones list_recent_captures returns.");
  return uuid;
}

QUuid requiredCaptureID(const MCPValue& arguments) {
  const std::optional<QUuid> id = captureID(arguments);
  if (!id) refuse(quoted("capture_id") + " is required.");
  return *id;
}

std::optional<std::string> outputPath(const MCPValue& arguments) {
  const std::optional<std::string> path = string("output_path", arguments);
  if (!path) return std::nullopt;
  if (!path->starts_with('/') || path->ends_with('/') || path->find('\0') != std::string::npos)
    refuse(quoted("output_path") + " must be an absolute path to a file.");
  return path;
}

MCPOutput output(const MCPValue& arguments) {
  MCPOutput result;
  if (const std::optional<std::string> format = string("format", arguments)) {
    const std::string word = lowercased(*format);
    if (word == "png")
      result.image.format = MCPImageFormat::png;
    else if (word == "jpeg")
      result.image.format = MCPImageFormat::jpeg;
    else
      refuse(quoted("format") + " can't be " + quoted(*format) + ".");
  }
  result.image.maxDimension = wholeNumber("max_dimension", arguments, 64, 8192).value_or(1568);
  result.includeImage = boolean("include_image", arguments).value_or(true);
  result.outputPath = outputPath(arguments);
  return result;
}

std::optional<MCPTarget> windowTarget(const MCPValue& arguments, bool required) {
  const std::optional<std::int64_t> id = wholeNumber("window_id", arguments, 1, 4294967295LL);
  std::optional<std::string> app = string("app", arguments);
  if (app) {
    app = trimmed(*app);
    if (app->empty()) app.reset();
  }
  std::optional<std::string> title = string("title", arguments);
  if (title && title->empty()) title.reset();

  if (id) {
    if (app || title) refuse("Give either \"window_id\" or \"app\"/\"title\" for a window, not both.");
    return MCPTarget{MCPTarget::Window{static_cast<std::uint32_t>(*id), std::nullopt, std::nullopt}};
  }
  if (app || title) return MCPTarget{MCPTarget::Window{std::nullopt, app, title}};
  if (required) refuse("Target \"window\" needs \"window_id\" (from list_windows) or \"app\".");
  return std::nullopt;
}

std::optional<MCPTarget> target(const MCPValue& arguments) {
  MCPTools::NameSet noted;
  for (const std::string& name : MCPTools::targetArgumentNames())
    if (isPresent(name, arguments)) noted.insert(name);

  const std::optional<std::string> written = string("target", arguments);
  if (!written) {
    if (!noted.empty()) refuse(quoted(*noted.begin()) + " needs \"target\" (screen, window or region).");
    return std::nullopt;
  }
  const std::string word = lowercased(*written);
  const TargetWord* matched = nullptr;
  for (const TargetWord& candidate : targetWords)
    if (word == candidate.word) matched = &candidate;
  if (!matched)
    refuse(quoted("target") +
           " must be \"screen\", \"window\" or \"region\" (or \"previous\", the area the user selected last), not " +
           quoted(*written) + ".");
  for (const std::string& name : noted)
    if (!matched->takes.contains(name))
      refuse(quoted(name) + " doesn't apply to target " + quoted(matched->word) + ".");

  if (word == "screen") {
    const std::optional<std::int64_t> display = wholeNumber("display_id", arguments, 0, 4294967295LL);
    return MCPTarget{MCPTarget::Screen{display ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*display))
                                               : std::nullopt}};
  }
  if (word == "window") return windowTarget(arguments, true);
  if (word == "region") {
    MCPTarget::Region region;
    region.x = *coordinate("x", arguments);
    region.y = *coordinate("y", arguments);
    region.width = *coordinate("width", arguments);
    region.height = *coordinate("height", arguments);
    if (region.width < 1 || region.height < 1)
      refuse(quoted("width") + " and " + quoted("height") + " must be at least 1 point.");
    return MCPTarget{region};
  }
  return MCPTarget{MCPTarget::PreviousArea{}};
}

std::optional<MCPImageSource> imageSource(const MCPValue& arguments, bool allowTarget) {
  std::vector<MCPImageSource> candidates;
  if (allowTarget)
    if (std::optional<MCPTarget> chosen = target(arguments)) candidates.push_back({*chosen});
  if (std::optional<QUuid> id = captureID(arguments)) candidates.push_back({*id});
  if (std::optional<std::string> path = string("file_path", arguments)) {
    if (!path->starts_with('/') || path->find('\0') != std::string::npos)
      refuse(quoted("file_path") + " must be an absolute path.");
    candidates.push_back({MCPImageSource::File{*path}});
  }
  if (candidates.size() > 1)
    refuse(allowTarget ? "Give only one of \"target\", \"capture_id\" and \"file_path\"."
                       : "Give only one of \"capture_id\" and \"file_path\".");
  if (candidates.empty()) return std::nullopt;
  return candidates.front();
}

MCPImageSource requiredImageSource(const MCPValue& arguments, bool allowTarget) {
  std::optional<MCPImageSource> source = imageSource(arguments, allowTarget);
  if (!source)
    refuse(allowTarget ? "Give \"target\" (screen, window or region), \"capture_id\" or \"file_path\"."
                       : "Give \"capture_id\" or \"file_path\".");
  return *source;
}

}  // namespace pictavo::MCPArguments
