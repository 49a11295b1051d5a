#include "assistant/server/mcp_tool_call_builders.h"

#include "assistant/server/mcp_arguments.h"

#include <algorithm>
#include <limits>

namespace pictavo::MCPToolCallBuilders {

using namespace MCPArguments;

namespace {

constexpr std::size_t largestEditPatch = 1000000;

// Refuses `value` of the argument `name` unless it is one of `accepted`, naming them all.
template <typename List>
void requireOneOf(const std::string& name, const std::string& value, const List& accepted) {
  if (std::find(std::begin(accepted), std::end(accepted), value) != std::end(accepted)) return;
  std::string message = quoted(name) + " must be ";
  const std::size_t count = std::size(accepted);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) message += i + 1 == count ? " or " : ", ";
    message += "\"" + std::string(accepted[i]) + "\"";
  }
  throw MCPArgumentError{message + "."};
}

}  // namespace

MCPToolCall::Kind startScreenRecording(const MCPValue& arguments, const Extra&) {
  MCPTools::NameSet allowed = MCPTools::targetArgumentNames();
  allowed.insert({"microphone", "system_audio", "camera", "clicks", "keystrokes", "format", "max_duration_seconds"});
  checkAllowed(arguments, allowed);
  MCPToolCall::StartScreenRecording call;
  std::optional<MCPTarget> chosen = target(arguments);
  if (!chosen) throw MCPArgumentError{quoted("target") + " is required: screen, window or region."};
  call.target = *chosen;
  if (const std::optional<std::string> format = string("format", arguments)) {
    const std::string word = lowercased(*format);
    if (word != "video" && word != "gif")
      throw MCPArgumentError{quoted("format") + " must be \"video\" or \"gif\"."};
    call.options.gif = word == "gif";
  }
  call.options.microphone = boolean("microphone", arguments);
  call.options.systemAudio = boolean("system_audio", arguments);
  call.options.camera = boolean("camera", arguments);
  call.options.clicks = boolean("clicks", arguments);
  call.options.keystrokes = boolean("keystrokes", arguments);
  call.options.maxDuration = wholeNumber("max_duration_seconds", arguments, 1, 3600).value_or(300);
  return call;
}

MCPToolCall::Kind stopScreenRecording(const MCPValue& arguments, const Extra& extra) {
  checkAllowed(arguments, extra.empty() ? MCPTools::NameSet{} : MCPTools::NameSet{"output_path"});
  return MCPToolCall::StopScreenRecording{outputPath(arguments)};
}

MCPToolCall::Kind getRecordingStatus(const MCPValue& arguments, const Extra&) {
  checkAllowed(arguments, {});
  return MCPToolCall::GetRecordingStatus{};
}

MCPToolCall::Kind getVideoEdit(const MCPValue& arguments, const Extra&) {
  checkAllowed(arguments, {"capture_id"});
  return MCPToolCall::GetVideoEdit{requiredCaptureID(arguments)};
}

MCPToolCall::Kind setVideoEdit(const MCPValue& arguments, const Extra&) {
  checkAllowed(arguments, {"capture_id", "edit", "expected_revision"});
  const std::string needsBoth = "Give \"capture_id\" and an \"edit\" JSON object.";
  MCPToolCall::SetVideoEdit call;
  const std::optional<QUuid> id = captureID(arguments);
  if (!id) throw MCPArgumentError{needsBoth};
  call.captureID = *id;
  const auto edit = arguments.find("edit");
  if (edit == arguments.end() || !edit->is_object()) throw MCPArgumentError{needsBoth};
  // Parsed JSON never holds a value that cannot be written; a hand-built one can.
  try {
    call.patch = edit->dump(-1, ' ', false, MCPValue::error_handler_t::strict);
  } catch (const nlohmann::json::exception&) {
    throw MCPArgumentError{needsBoth};
  }
  if (call.patch.size() > largestEditPatch) throw MCPArgumentError{"The edit is larger than 1 MB."};
  call.expectedRevision = string("expected_revision", arguments);
  return call;
}

MCPToolCall::Kind exportRecording(const MCPValue& arguments, const Extra& extra) {
  MCPTools::NameSet allowed{"capture_id", "format", "resolution", "fps", "codec", "quality"};
  if (!extra.empty()) allowed.insert("output_path");
  checkAllowed(arguments, allowed);
  MCPToolCall::ExportRecording call;
  call.captureID = requiredCaptureID(arguments);
  MCPVideoExportOptions& options = call.options;
  options.format = string("format", arguments).value_or("mp4");
  options.resolution = string("resolution", arguments).value_or("original");
  options.codec = string("codec", arguments).value_or("h264");
  options.quality = string("quality", arguments).value_or("standard");
  // Only four rates are taken: a range would promise the ones between.
  options.fps = wholeNumber("fps", arguments, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  if (options.fps && *options.fps != 15 && *options.fps != 30 && *options.fps != 60 && *options.fps != 120)
    refuse("\"fps\" must be 15, 30, 60 or 120.");

  // Each refused value names the ones taken: the command's user has no tool schema to look them up in.
  static const char* const formats[] = {"mp4", "gif"};
  static const char* const resolutions[] = {"original", "1080p", "720p", "480p"};
  static const char* const codecs[] = {"h264", "hevc"};
  static const char* const qualities[] = {"high", "standard", "small"};
  requireOneOf("format", options.format, formats);
  requireOneOf("resolution", options.resolution, resolutions);
  requireOneOf("codec", options.codec, codecs);
  requireOneOf("quality", options.quality, qualities);
  if (options.format == "gif" && options.fps && *options.fps > 30)
    refuse("\"fps\" must be 15 or 30 for a GIF.");
  options.outputPath = outputPath(arguments);
  return call;
}

MCPToolCall::Kind listPhones(const MCPValue& arguments, const Extra&) {
  checkAllowed(arguments, {});
  return MCPToolCall::ListPhones{};
}

MCPToolCall::Kind capturePhoneScreenshot(const MCPValue& arguments, const Extra& extra) {
  MCPTools::NameSet allowed = MCPTools::imageOptionNames();
  allowed.insert(extra.begin(), extra.end());
  allowed.insert({"device", "device_frame", "save_to_history", "copy_to_clipboard"});
  checkAllowed(arguments, allowed);
  MCPToolCall::CapturePhoneScreenshot call;
  if (std::optional<std::string> device = string("device", arguments)) {
    *device = trimmed(*device);
    if (!device->empty()) call.device = *device;
  }
  call.output = output(arguments);
  call.deviceFrame = boolean("device_frame", arguments);
  call.saveToHistory = boolean("save_to_history", arguments).value_or(true);
  call.copyToClipboard = boolean("copy_to_clipboard", arguments).value_or(false);
  return call;
}

MCPToolCall::Kind openWindow(const MCPValue& arguments, const Extra&) {
  checkAllowed(arguments, {"page"});
  const std::string page = lowercased(string("page", arguments).value_or("home"));
  if (page != "home" && page != "history" && page != "settings")
    throw MCPArgumentError{quoted("page") + " must be home, history or settings."};
  return MCPToolCall::OpenWindow{page};
}

}  // namespace pictavo::MCPToolCallBuilders
