#include "assistant/server/mcp_tool_call.h"

#include "assistant/server/mcp_arguments.h"
#include "assistant/server/mcp_tool_call_builders.h"

#include <map>

namespace pictavo {

using namespace MCPArguments;

namespace {

MCPTools::NameSet unionOf(std::initializer_list<const MCPTools::NameSet*> sets,
                          std::initializer_list<const char*> own = {}) {
  MCPTools::NameSet result;
  for (const MCPTools::NameSet* set : sets) result.insert(set->begin(), set->end());
  for (const char* name : own) result.insert(name);
  return result;
}

MCPToolCall::Kind listDisplays(const MCPValue& arguments, const MCPTools::NameSet&) {
  checkAllowed(arguments, {});
  return MCPToolCall::ListDisplays{};
}

MCPToolCall::Kind listWindows(const MCPValue& arguments, const MCPTools::NameSet&) {
  checkAllowed(arguments, {"app"});
  std::optional<std::string> app = string("app", arguments);
  if (app && app->empty()) app.reset();
  return MCPToolCall::ListWindows{app};
}

MCPToolCall::Kind captureScreenshot(const MCPValue& arguments, const MCPTools::NameSet& extra) {
  checkAllowed(arguments, unionOf({&MCPTools::targetArgumentNames(), &MCPTools::imageOptionNames(), &extra},
                                  {"include_cursor", "shadow", "delay_seconds", "save_to_history",
                                   "copy_to_clipboard"}));
  MCPToolCall::CaptureScreenshot call;
  std::optional<MCPTarget> chosen = target(arguments);
  if (!chosen) throw MCPArgumentError{quoted("target") + " is required: screen, window or region."};
  call.target = *chosen;
  call.shadow = boolean("shadow", arguments).value_or(false);
  if (call.shadow && !std::holds_alternative<MCPTarget::Window>(call.target.kind))
    throw MCPArgumentError{quoted("shadow") + " applies only to target " + quoted("window") + "."};
  call.output = output(arguments);
  call.includeCursor = boolean("include_cursor", arguments).value_or(false);
  call.delay = wholeNumber("delay_seconds", arguments, 0, 10).value_or(0);
  call.saveToHistory = boolean("save_to_history", arguments).value_or(true);
  call.copyToClipboard = boolean("copy_to_clipboard", arguments).value_or(false);
  return call;
}

MCPToolCall::Kind captureAreaInteractive(const MCPValue& arguments, const MCPTools::NameSet& extra) {
  checkAllowed(arguments, unionOf({&MCPTools::imageOptionNames(), &extra},
                                  {"timeout_seconds", "delay_seconds", "copy_to_clipboard"}));
  MCPToolCall::CaptureAreaInteractive call;
  call.output = output(arguments);
  call.timeout = wholeNumber("timeout_seconds", arguments, 5, 600).value_or(120);
  call.delay = wholeNumber("delay_seconds", arguments, 0, 10).value_or(0);
  call.copyToClipboard = boolean("copy_to_clipboard", arguments).value_or(false);
  return call;
}

MCPToolCall::Kind scrollingCapture(const MCPValue& arguments, const MCPTools::NameSet& extra) {
  checkAllowed(arguments, unionOf({&MCPTools::imageOptionNames(), &extra},
                                  {"window_id", "app", "title", "max_seconds"}));
  MCPToolCall::ScrollingCapture call;
  call.window = windowTarget(arguments, false);
  call.output = output(arguments);
  call.maxSeconds = wholeNumber("max_seconds", arguments, 5, 600).value_or(90);
  return call;
}

MCPToolCall::Kind recognizeText(const MCPValue& arguments, const MCPTools::NameSet&) {
  checkAllowed(arguments,
               unionOf({&MCPTools::targetArgumentNames()}, {"capture_id", "file_path", "include_boxes"}));
  MCPToolCall::RecognizeText call{requiredImageSource(arguments, true)};
  call.includeBoxes = boolean("include_boxes", arguments).value_or(false);
  return call;
}

MCPToolCall::Kind readQRCodes(const MCPValue& arguments, const MCPTools::NameSet&) {
  checkAllowed(arguments, unionOf({&MCPTools::targetArgumentNames()}, {"capture_id", "file_path"}));
  return MCPToolCall::ReadQRCodes{requiredImageSource(arguments, true)};
}

MCPToolCall::Kind listRecentCaptures(const MCPValue& arguments, const MCPTools::NameSet&) {
  checkAllowed(arguments, {"limit", "query"});
  MCPToolCall::ListRecentCaptures call;
  if (std::optional<std::string> query = string("query", arguments)) {
    *query = trimmed(*query);
    if (!query->empty()) call.query = *query;
  }
  call.limit = wholeNumber("limit", arguments, 1, 100).value_or(20);
  return call;
}

MCPToolCall::Kind getCapture(const MCPValue& arguments, const MCPTools::NameSet& extra) {
  checkAllowed(arguments, unionOf({&MCPTools::imageOptionNames(), &extra}, {"capture_id"}));
  MCPToolCall::GetCapture call;
  call.captureID = requiredCaptureID(arguments);
  call.output = output(arguments);
  return call;
}

MCPToolCall::Kind pinImage(const MCPValue& arguments, const MCPTools::NameSet&) {
  checkAllowed(arguments, {"capture_id", "file_path", "clipboard"});
  std::optional<MCPImageSource> source = imageSource(arguments, false);
  const bool clipboard = boolean("clipboard", arguments).value_or(false);
  if (source.has_value() == clipboard)
    throw MCPArgumentError{"Give exactly one of \"capture_id\", \"file_path\" and \"clipboard\": true."};
  return MCPToolCall::PinImage{source};
}

MCPToolCall::Kind openInEditor(const MCPValue& arguments, const MCPTools::NameSet&) {
  checkAllowed(arguments, {"capture_id", "file_path"});
  return MCPToolCall::OpenInEditor{requiredImageSource(arguments, false)};
}

MCPToolCall::Kind copyToClipboard(const MCPValue& arguments, const MCPTools::NameSet&) {
  checkAllowed(arguments, {"capture_id"});
  return MCPToolCall::CopyToClipboard{requiredCaptureID(arguments)};
}

using Builder = MCPToolCall::Kind (*)(const MCPValue&, const MCPTools::NameSet&);

const std::map<std::string, Builder>& builders() {
  static const std::map<std::string, Builder> table{
      {"list_displays", listDisplays},
      {"list_windows", listWindows},
      {"capture_screenshot", captureScreenshot},
      {"capture_area_interactive", captureAreaInteractive},
      {"scrolling_capture", scrollingCapture},
      {"recognize_text", recognizeText},
      {"read_qr_codes", readQRCodes},
      {"list_recent_captures", listRecentCaptures},
      {"get_capture", getCapture},
      {"pin_image", pinImage},
      {"open_in_editor", openInEditor},
      {"copy_to_clipboard", copyToClipboard},
      {"start_screen_recording", MCPToolCallBuilders::startScreenRecording},
      {"stop_screen_recording", MCPToolCallBuilders::stopScreenRecording},
      {"get_recording_status", MCPToolCallBuilders::getRecordingStatus},
      {"get_video_edit", MCPToolCallBuilders::getVideoEdit},
      {"set_video_edit", MCPToolCallBuilders::setVideoEdit},
      {"export_recording", MCPToolCallBuilders::exportRecording},
      {"list_phones", MCPToolCallBuilders::listPhones},
      {"capture_phone_screenshot", MCPToolCallBuilders::capturePhoneScreenshot},
      {"open_window", MCPToolCallBuilders::openWindow},
  };
  return table;
}

// Whole seconds the tool itself may run inside the application.
struct TimeLimitOf {
  double operator()(const MCPToolCall::CaptureScreenshot& call) const { return double(call.delay) + 90; }
  double operator()(const MCPToolCall::CaptureAreaInteractive& call) const {
    return double(call.timeout + call.delay) + 60;
  }
  double operator()(const MCPToolCall::ScrollingCapture& call) const { return double(call.maxSeconds) + 120; }
  double operator()(const MCPToolCall::StartScreenRecording&) const { return 200; }
  double operator()(const MCPToolCall::StopScreenRecording&) const { return 200; }
  double operator()(const MCPToolCall::ExportRecording&) const { return 3600; }
  double operator()(const auto&) const { return 90; }
};

bool isScreenTarget(const MCPImageSource& source) { return std::holds_alternative<MCPTarget>(source.kind); }

}  // namespace

std::string_view rawValue(MCPImageFormat format) { return format == MCPImageFormat::png ? "png" : "jpeg"; }

std::expected<MCPToolCall, MCPArgumentError> MCPToolCall::make(const std::string& tool, const MCPValue& arguments,
                                                               MCPChannel channel) {
  MCPTools::NameSet extra;
  if (MCPTools::listedNames().contains(tool)) {
    if (channel == MCPChannel::cli) extra = MCPTools::outputOptionNames();
  } else if (channel == MCPChannel::cli && MCPTools::commandLineOnlyNames().contains(tool)) {
    extra = MCPTools::outputOptionNames();
  } else {
    return std::unexpected(MCPArgumentError{"Unknown tool: " + tool + "."});
  }
  const auto builder = builders().find(tool);
  if (builder == builders().end()) return std::unexpected(MCPArgumentError{"Unknown tool: " + tool + "."});
  if (!arguments.is_object()) return std::unexpected(MCPArgumentError{"Invalid params: arguments must be an object"});
  try {
    return MCPToolCall{builder->second(arguments, extra)};
  } catch (const MCPArgumentError& error) {
    return std::unexpected(error);
  }
}

double MCPToolCall::toolTimeLimit() const { return std::visit(TimeLimitOf{}, kind); }

double MCPToolCall::relayTimeout() const { return toolTimeLimit() + relayMargin; }

bool MCPToolCall::needsScreenCapture() const {
  if (std::holds_alternative<CaptureScreenshot>(kind) || std::holds_alternative<CaptureAreaInteractive>(kind) ||
      std::holds_alternative<ScrollingCapture>(kind) || std::holds_alternative<StartScreenRecording>(kind))
    return true;
  if (const auto* recognize = std::get_if<RecognizeText>(&kind)) return isScreenTarget(recognize->source);
  if (const auto* codes = std::get_if<ReadQRCodes>(&kind)) return isScreenTarget(codes->source);
  return false;
}

bool MCPToolCall::isRecordingTool() const {
  return std::holds_alternative<StartScreenRecording>(kind) || std::holds_alternative<StopScreenRecording>(kind) ||
         std::holds_alternative<GetRecordingStatus>(kind);
}

}  // namespace pictavo
