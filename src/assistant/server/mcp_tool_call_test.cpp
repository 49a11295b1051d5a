#include "assistant/server/mcp_tool_call.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

constexpr const char* someID = "0F3A9C2E-6B1D-4E8A-9F00-1234567890AB";

QUuid callTestID() { return QUuid::fromString(QLatin1String(someID)); }

std::expected<MCPToolCall, MCPArgumentError> callFrom(const std::string& tool, const char* arguments,
                                                      MCPChannel channel = MCPChannel::mcp) {
  return MCPToolCall::make(tool, *MCPJSON::parse(arguments), channel);
}

struct RefusedCase {
  std::string tool;
  std::string arguments;
  MCPChannel channel;
  std::string message;
};

// Each row is one way to get a call wrong, with the exact sentence the caller reads.
TEST(MCPToolCallTest, RefusesArgumentsWithExactMessages) {
  const auto mcp = MCPChannel::mcp;
  const auto cli = MCPChannel::cli;
  const RefusedCase cases[] = {
      // Channel gate and names.
      {"open_window", "{}", mcp, "Unknown tool: open_window."},
      {"Capture_screenshot", "{}", mcp, "Unknown tool: Capture_screenshot."},
      {"nothing", "{}", cli, "Unknown tool: nothing."},
      // Unknown arguments: keys in code-point order, null values included, before any value.
      {"list_displays", R"({"a":1})", mcp, R"(Unknown argument "a". This tool takes no arguments.)"},
      {"list_windows", R"({"zoom":1,"alpha":"x","app":5})", mcp, R"(Unknown argument "alpha". Allowed: app.)"},
      {"list_windows", R"({"x":null})", mcp, R"(Unknown argument "x". Allowed: app.)"},
      {"list_windows", R"({"App":"x"})", mcp, R"(Unknown argument "App". Allowed: app.)"},
      {"capture_screenshot", R"({"target":"screen","include_image":false})", mcp,
       R"(Unknown argument "include_image". Allowed: app, copy_to_clipboard, delay_seconds, display_id, format, )"
       R"(height, include_cursor, max_dimension, save_to_history, shadow, target, title, width, window_id, x, y.)"},
      {"stop_screen_recording", R"({"output_path":"/tmp/a.mp4"})", mcp,
       R"(Unknown argument "output_path". This tool takes no arguments.)"},
      {"scrolling_capture", R"({"target":"window"})", mcp,
       R"(Unknown argument "target". Allowed: app, format, max_dimension, max_seconds, title, window_id.)"},
      // Readers.
      {"capture_screenshot", "{}", mcp, R"("target" is required: screen, window or region.)"},
      {"capture_screenshot", R"({"target":"screen","delay_seconds":10.5})", mcp,
       R"("delay_seconds" must be a whole number from 0 to 10.)"},
      {"capture_screenshot", R"({"target":"screen","delay_seconds":"10"})", mcp, R"("delay_seconds" must be a number.)"},
      {"capture_screenshot", R"({"target":"screen","delay_seconds":true})", mcp, R"("delay_seconds" must be a number.)"},
      {"capture_screenshot", R"({"target":"screen","include_cursor":1})", mcp, R"("include_cursor" must be true or false.)"},
      {"capture_screenshot", R"({"target":"screen","include_image":1})", cli, R"("include_image" must be true or false.)"},
      {"capture_screenshot", R"({"target":"screen","format":"jpg"})", mcp, R"("format" can't be "jpg".)"},
      {"capture_screenshot", R"({"target":"screen","format":7})", mcp, R"("format" must be a string.)"},
      {"capture_screenshot", R"({"target":"screen","max_dimension":63})", mcp,
       R"("max_dimension" must be a whole number from 64 to 8192.)"},
      {"capture_screenshot", R"({"target":"screen","max_dimension":8193})", mcp,
       R"("max_dimension" must be a whole number from 64 to 8192.)"},
      {"capture_screenshot", R"({"target":"screen","shadow":true})", mcp, R"("shadow" applies only to target "window".)"},
      {"capture_screenshot", R"({"target":"screen","output_path":"/tmp/dir/"})", cli,
       R"("output_path" must be an absolute path to a file.)"},
      {"capture_screenshot", R"({"target":"screen","output_path":"rel.png"})", cli,
       R"("output_path" must be an absolute path to a file.)"},
      // Targets.
      {"capture_screenshot", R"({"target":"desk"})", mcp,
       R"("target" must be "screen", "window" or "region" (or "previous", the area the user selected last), not "desk".)"},
      {"capture_screenshot", R"({"target":"screen","window_id":3,"x":1})", mcp,
       R"("window_id" doesn't apply to target "screen".)"},
      {"capture_screenshot", R"({"target":"Previous","display_id":1})", mcp,
       R"("display_id" doesn't apply to target "previous".)"},
      {"recognize_text", R"({"width":5,"app":"x"})", mcp, R"("app" needs "target" (screen, window or region).)"},
      {"capture_screenshot", R"({"target":"window","app":"  "})", mcp,
       R"(Target "window" needs "window_id" (from list_windows) or "app".)"},
      {"capture_screenshot", R"({"target":"window","window_id":0})", mcp,
       R"("window_id" must be a whole number from 1 to 4294967295.)"},
      {"capture_screenshot", R"({"target":"window","window_id":4,"title":"t"})", mcp,
       R"(Give either "window_id" or "app"/"title" for a window, not both.)"},
      {"capture_screenshot", R"({"target":"screen","display_id":-1})", mcp,
       R"("display_id" must be a whole number from 0 to 4294967295.)"},
      {"capture_screenshot", R"({"target":"region","x":0,"y":0,"width":0.5,"height":10})", mcp,
       R"("width" and "height" must be at least 1 point.)"},
      {"capture_screenshot", R"({"target":"region","x":-200000,"y":0,"width":5,"height":10})", mcp,
       R"("x" is out of range.)"},
      {"capture_screenshot", R"({"target":"region","x":0,"y":true,"width":5,"height":10})", mcp,
       R"("y" must be a number.)"},
      {"capture_screenshot", R"({"target":"region","x":0,"y":0,"width":5})", mcp,
       R"(Target "region" needs "x", "y", "width" and "height" in points; "height" is missing.)"},
      // Image sources.
      {"recognize_text", "{}", mcp, R"(Give "target" (screen, window or region), "capture_id" or "file_path".)"},
      {"open_in_editor", "{}", mcp, R"(Give "capture_id" or "file_path".)"},
      {"read_qr_codes", R"({"target":"screen","file_path":"/a.png"})", mcp,
       R"(Give only one of "target", "capture_id" and "file_path".)"},
      {"open_in_editor", std::string(R"({"capture_id":")") + someID + R"(","file_path":"/a.png"})", mcp,
       R"(Give only one of "capture_id" and "file_path".)"},
      // A malformed candidate is named before "only one".
      {"open_in_editor", R"({"capture_id":"abc","file_path":"/a.png"})", mcp,
       R"("capture_id" must be a capture id such as the ones list_recent_captures returns.)"},
      {"open_in_editor", std::string(R"({"capture_id":")") + someID + R"(","file_path":"a.png"})", mcp,
       R"("file_path" must be an absolute path.)"},
      {"get_capture", R"({"capture_id":""})", mcp,
       R"("capture_id" must be a capture id such as the ones list_recent_captures returns.)"},
      {"get_capture", "{}", mcp, R"("capture_id" is required.)"},
      {"copy_to_clipboard", R"({"capture_id":null})", mcp, R"("capture_id" is required.)"},
      {"pin_image", "{}", mcp, R"(Give exactly one of "capture_id", "file_path" and "clipboard": true.)"},
      {"pin_image", R"({"file_path":"/a.png","clipboard":true})", mcp,
       R"(Give exactly one of "capture_id", "file_path" and "clipboard": true.)"},
      {"list_recent_captures", R"({"limit":0})", mcp, R"("limit" must be a whole number from 1 to 100.)"},
      {"capture_area_interactive", R"({"timeout_seconds":4})", mcp,
       R"("timeout_seconds" must be a whole number from 5 to 600.)"},
      {"scrolling_capture", R"({"max_seconds":601})", mcp, R"("max_seconds" must be a whole number from 5 to 600.)"},
      // Recording, video, phone and window tools.
      {"start_screen_recording", "{}", mcp, R"("target" is required: screen, window or region.)"},
      {"start_screen_recording", R"({"target":"screen","format":"mp4"})", mcp, R"("format" must be "video" or "gif".)"},
      {"start_screen_recording", R"({"target":"screen","max_duration_seconds":0})", mcp,
       R"("max_duration_seconds" must be a whole number from 1 to 3600.)"},
      {"start_screen_recording", R"({"target":"screen","output_path":"/a.mp4"})", cli,
       R"(Unknown argument "output_path". Allowed: app, camera, clicks, display_id, format, height, keystrokes, )"
       R"(max_duration_seconds, microphone, system_audio, target, title, width, window_id, x, y.)"},
      {"stop_screen_recording", R"({"output_path":"out.mp4"})", cli, R"("output_path" must be an absolute path to a file.)"},
      {"set_video_edit", R"({"edit":{}})", mcp, R"(Give "capture_id" and an "edit" JSON object.)"},
      {"set_video_edit", std::string(R"({"capture_id":")") + someID + R"(","edit":"{}"})", mcp,
       R"(Give "capture_id" and an "edit" JSON object.)"},
      {"set_video_edit", std::string(R"({"capture_id":")") + someID + R"(","edit":null})", mcp,
       R"(Give "capture_id" and an "edit" JSON object.)"},
      {"export_recording", std::string(R"({"capture_id":")") + someID + R"(","format":"gif","fps":60})", mcp,
       R"("fps" must be 15 or 30 for a GIF.)"},
      {"export_recording", std::string(R"({"capture_id":")") + someID + R"(","format":"webm"})", cli,
       R"("format" must be "mp4" or "gif".)"},
      {"export_recording", std::string(R"({"capture_id":")") + someID + R"(","resolution":"4k"})", cli,
       R"("resolution" must be "original", "1080p", "720p" or "480p".)"},
      {"export_recording", std::string(R"({"capture_id":")") + someID + R"(","quality":"best"})", mcp,
       R"("quality" must be "high", "standard" or "small".)"},
      {"export_recording", std::string(R"({"capture_id":")") + someID + R"(","fps":24})", mcp,
       R"("fps" must be 15, 30, 60 or 120.)"},
      {"export_recording", std::string(R"({"capture_id":")") + someID + R"(","codec":"H264"})", mcp,
       R"("codec" must be "h264" or "hevc".)"},
      {"export_recording", std::string(R"({"capture_id":")") + someID + R"(","fps":10})", mcp,
       R"("fps" must be 15, 30, 60 or 120.)"},
      {"export_recording", std::string(R"({"capture_id":")") + someID + R"(","quality":1})", mcp,
       R"("quality" must be a string.)"},
      {"export_recording", "{}", mcp, R"("capture_id" is required.)"},
      {"open_window", R"({"page":"pins"})", cli, R"("page" must be home, history or settings.)"},
      {"capture_phone_screenshot", R"({"device_frame":"yes"})", mcp, R"("device_frame" must be true or false.)"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.tool + " " + c.arguments);
    const auto call = MCPToolCall::make(c.tool, *MCPJSON::parse(c.arguments), c.channel);
    ASSERT_FALSE(call.has_value());
    EXPECT_EQ(call.error().message, c.message);
  }
}

MCPOutput callTestOutput(MCPImageFormat format = MCPImageFormat::png, std::int64_t maxDimension = 1568,
                         bool includeImage = true, std::optional<std::string> path = std::nullopt) {
  return {{format, maxDimension}, includeImage, path};
}

struct AcceptedCase {
  std::string tool;
  std::string arguments;
  MCPChannel channel;
  MCPToolCall::Kind expected;
};

TEST(MCPToolCallTest, BuildsTypedCallsWithDefaults) {
  using C = MCPToolCall;
  const auto mcp = MCPChannel::mcp;
  const auto cli = MCPChannel::cli;
  const MCPTarget mainScreen{MCPTarget::Screen{}};
  const std::string id = someID;
  std::string bigEdit = R"({"a":")" + std::string(1000000 - 8, 'x') + R"("})";
  ASSERT_EQ(bigEdit.size(), 1000000u);

  const AcceptedCase cases[] = {
      {"list_displays", R"({})", mcp, C::ListDisplays{}},
      {"list_windows", R"({"app":""})", mcp, C::ListWindows{}},
      {"list_windows", R"({"app":" Safari "})", mcp, C::ListWindows{" Safari "}},
      {"capture_screenshot", R"({"target":"previous","delay_seconds":3})", mcp,
       C::CaptureScreenshot{{MCPTarget::PreviousArea{}}, callTestOutput(), false, false, 3, true, false}},
      {"capture_screenshot", R"({"target":"screen","shadow":false,"delay_seconds":10.0,"x":null})", mcp,
       C::CaptureScreenshot{mainScreen, callTestOutput(), false, false, 10, true, false}},
      {"capture_screenshot", R"({"target":"screen","display_id":0,"format":"JPEG","max_dimension":64})", mcp,
       C::CaptureScreenshot{{MCPTarget::Screen{0}}, callTestOutput(MCPImageFormat::jpeg, 64)}},
      {"capture_screenshot", R"({"target":"Window","app":"  Safari  ","shadow":true,"include_cursor":true})", mcp,
       C::CaptureScreenshot{{MCPTarget::Window{std::nullopt, "Safari", std::nullopt}}, callTestOutput(), true, true}},
      {"capture_screenshot", R"({"target":"window","title":"Doc","app":""})", mcp,
       C::CaptureScreenshot{{MCPTarget::Window{std::nullopt, std::nullopt, "Doc"}}, callTestOutput()}},
      {"capture_screenshot", R"({"target":"window","window_id":4294967295})", mcp,
       C::CaptureScreenshot{{MCPTarget::Window{4294967295u}}, callTestOutput()}},
      {"capture_screenshot", R"({"target":"region","x":-10.5,"y":2,"width":1,"height":100000})", mcp,
       C::CaptureScreenshot{{MCPTarget::Region{-10.5, 2, 1, 100000}}, callTestOutput()}},
      {"capture_screenshot",
       R"({"target":"screen","include_image":false,"output_path":"/tmp/a b.png","save_to_history":false,"copy_to_clipboard":true})",
       cli, C::CaptureScreenshot{mainScreen, callTestOutput(MCPImageFormat::png, 1568, false, "/tmp/a b.png"), false,
                                 false, 0, false, true}},
      {"capture_area_interactive", R"({})", mcp, C::CaptureAreaInteractive{callTestOutput(), 120, 0, false}},
      {"scrolling_capture", R"({})", mcp, C::ScrollingCapture{std::nullopt, callTestOutput(), 90}},
      {"scrolling_capture", R"({"window_id":7,"max_seconds":5})", mcp,
       C::ScrollingCapture{MCPTarget{MCPTarget::Window{7u}}, callTestOutput(), 5}},
      {"recognize_text", R"({"target":"screen","include_boxes":true})", mcp, C::RecognizeText{{mainScreen}, true}},
      {"recognize_text", R"({"capture_id":"  )" + QString::fromLatin1(someID).toLower().toStdString() + R"(\n"})", mcp,
       C::RecognizeText{{callTestID()}, false}},
      {"read_qr_codes", R"({"file_path":"/a.png"})", mcp, C::ReadQRCodes{{MCPImageSource::File{"/a.png"}}}},
      {"list_recent_captures", R"({"query":"   "})", mcp, C::ListRecentCaptures{20, std::nullopt}},
      {"list_recent_captures", R"({"query":" cat ","limit":100})", mcp, C::ListRecentCaptures{100, "cat"}},
      {"get_capture", R"({"capture_id":")" + id + R"(","format":"jpeg"})", mcp,
       C::GetCapture{callTestID(), callTestOutput(MCPImageFormat::jpeg)}},
      {"pin_image", R"({"clipboard":true})", mcp, C::PinImage{std::nullopt}},
      {"pin_image", R"({"file_path":"/a.png","clipboard":false})", mcp,
       C::PinImage{MCPImageSource{MCPImageSource::File{"/a.png"}}}},
      {"open_in_editor", R"({"capture_id":")" + id + R"("})", mcp, C::OpenInEditor{{callTestID()}}},
      {"copy_to_clipboard", R"({"capture_id":")" + id + R"("})", mcp, C::CopyToClipboard{callTestID()}},
      {"start_screen_recording", R"({"target":"screen"})", mcp, C::StartScreenRecording{mainScreen, {}}},
      {"start_screen_recording", R"({"target":"previous","format":"GIF","microphone":false,"clicks":true})", mcp,
       C::StartScreenRecording{{MCPTarget::PreviousArea{}},
                               {false, std::nullopt, std::nullopt, true, std::nullopt, true, 300}}},
      {"stop_screen_recording", R"({})", mcp, C::StopScreenRecording{}},
      {"stop_screen_recording", R"({"output_path":"/tmp/r.mp4"})", cli, C::StopScreenRecording{"/tmp/r.mp4"}},
      {"get_recording_status", R"({})", mcp, C::GetRecordingStatus{}},
      {"get_video_edit", R"({"capture_id":")" + id + R"("})", mcp, C::GetVideoEdit{callTestID()}},
      {"set_video_edit", R"({"capture_id":")" + id + R"(","edit":{}})", mcp, C::SetVideoEdit{callTestID(), "{}"}},
      {"set_video_edit", R"({"capture_id":")" + id + R"(","edit":{"b":1,"a":"x/y"},"expected_revision":""})", mcp,
       C::SetVideoEdit{callTestID(), R"({"a":"x/y","b":1})", ""}},
      {"set_video_edit", R"({"capture_id":")" + id + R"(","edit":)" + bigEdit + "}", mcp,
       C::SetVideoEdit{callTestID(), bigEdit}},
      {"export_recording", R"({"capture_id":")" + id + R"("})", mcp, C::ExportRecording{callTestID(), {}}},
      {"export_recording", R"({"capture_id":")" + id + R"(","format":"gif","fps":30,"output_path":"/o.gif"})", cli,
       C::ExportRecording{callTestID(), {"gif", "original", 30, "h264", "standard", "/o.gif"}}},
      {"list_phones", R"({})", mcp, C::ListPhones{}},
      {"capture_phone_screenshot", R"({"device":"   "})", mcp,
       C::CapturePhoneScreenshot{std::nullopt, callTestOutput(), std::nullopt, true, false}},
      {"capture_phone_screenshot", R"({"device":" Pixel ","device_frame":false,"include_image":false})", cli,
       C::CapturePhoneScreenshot{"Pixel", callTestOutput(MCPImageFormat::png, 1568, false), false, true, false}},
      {"open_window", R"({})", cli, C::OpenWindow{"home"}},
      {"open_window", R"({"page":"Settings"})", cli, C::OpenWindow{"settings"}},
  };
  for (const AcceptedCase& c : cases) {
    SCOPED_TRACE(c.tool + " " + c.arguments.substr(0, 200));
    const auto call = MCPToolCall::make(c.tool, *MCPJSON::parse(c.arguments), c.channel);
    ASSERT_TRUE(call.has_value()) << call.error().message;
    EXPECT_TRUE(call->kind == c.expected);
  }

  const auto tooBig = callFrom(
      "set_video_edit", (R"({"capture_id":")" + id + R"(","edit":{"a":")" + std::string(1000000 - 7, 'x') + R"("}})").c_str());
  ASSERT_FALSE(tooBig);
  EXPECT_EQ(tooBig.error().message, "The edit is larger than 1 MB.");
}

TEST(MCPToolCallTest, RelayWaitsLeaveAMarginOverEachToolsOwnLimit) {
  struct Case {
    std::string tool;
    const char* arguments;
    double toolLimit;
  };
  const Case cases[] = {
      {"capture_screenshot", R"({"target":"screen","delay_seconds":10})", 100},
      {"capture_area_interactive", R"({"timeout_seconds":600,"delay_seconds":10})", 670},
      {"scrolling_capture", R"({"max_seconds":600})", 720},
      {"start_screen_recording", R"({"target":"screen"})", 200},
      {"stop_screen_recording", R"({})", 200},
      {"export_recording", R"({"capture_id":"0F3A9C2E-6B1D-4E8A-9F00-1234567890AB"})", 3600},
      {"list_displays", R"({})", 90},
  };
  for (const Case& c : cases) {
    const auto call = callFrom(c.tool, c.arguments);
    ASSERT_TRUE(call) << c.tool;
    EXPECT_EQ(call->toolTimeLimit(), c.toolLimit) << c.tool;
    EXPECT_GE(call->relayTimeout(), c.toolLimit + 30) << c.tool;
  }
}

TEST(MCPToolCallTest, ClassifiesScreenCapturesAndRecordingTools) {
  struct Case {
    std::string tool;
    const char* arguments;
    bool needsScreen;
    bool recording;
  };
  const Case cases[] = {
      {"capture_screenshot", R"({"target":"screen"})", true, false},
      {"recognize_text", R"({"target":"screen"})", true, false},
      {"recognize_text", R"({"file_path":"/a.png"})", false, false},
      {"read_qr_codes", R"({"capture_id":"0F3A9C2E-6B1D-4E8A-9F00-1234567890AB"})", false, false},
      {"capture_phone_screenshot", R"({})", false, false},
      {"start_screen_recording", R"({"target":"screen"})", true, true},
      {"get_recording_status", R"({})", false, true},
      {"stop_screen_recording", R"({})", false, true},
  };
  for (const Case& c : cases) {
    const auto call = callFrom(c.tool, c.arguments);
    ASSERT_TRUE(call) << c.tool;
    EXPECT_EQ(call->needsScreenCapture(), c.needsScreen) << c.tool;
    EXPECT_EQ(call->isRecordingTool(), c.recording) << c.tool;
  }
}

}  // namespace
}  // namespace pictavo
