#include "assistant/tools/cli/cli_render.h"

#include "assistant/server/mcp_relay.h"

#include <gtest/gtest.h>

namespace pictavo::PictavoCLI {
namespace {

MCPToolResult answer(const MCPValue& object) { return MCPToolResult::text(MCPJSON::string(object)); }

TEST(PictavoCLIRenderTest, ErrorsGoToStandardErrorWithTheirKindsStatus) {
  const std::vector<std::pair<std::optional<MCPErrorKind>, int>> kinds = {{MCPErrorKind::usage, 2},
                                                                          {MCPErrorKind::permission, 3},
                                                                          {MCPErrorKind::disabled, 4},
                                                                          {MCPErrorKind::unreachable, 5},
                                                                          {MCPErrorKind::cancelled, 1},
                                                                          {MCPErrorKind::failed, 1},
                                                                          {std::nullopt, 1}};
  for (const auto& [kind, status] : kinds) {
    const MCPToolResult result({MCPValue{{"type", "text"}, {"text", "It went wrong."}}}, true, kind);
    for (const bool json : {false, true})
      EXPECT_EQ(render(result, "capture_screenshot", json), (Rendered{"", "pictavo: It went wrong.\n", status}))
          << status;
  }
}

// What the tools say to an assistant, said to the person who typed the command.
TEST(PictavoCLIRenderTest, AnswersSpeakTheCommandsWords) {
  const std::pair<std::string, std::string> rows[] = {
      {"No display with id 99. Connected displays: 1. Call list_displays.",
       "No display with id 99. Connected displays: 1. Run pictavo displays."},
      {"There's no capture with id X in Pictavo's history. Call list_recent_captures.",
       "There's no capture with id X in Pictavo's history. Run pictavo history."},
      {"No window with id 9 is on screen. Call list_windows for the current ids.",
       "No window with id 9 is on screen. Run pictavo windows for the current ids."},
      {"The recording hasn't started yet: Pictavo is waiting for the user to answer a prompt. Call "
       "stop_screen_recording to cancel it.",
       "The recording hasn't started yet: Pictavo is waiting for the user to answer a prompt. Run pictavo record "
       "stop to cancel it."},
      {"The edit changed since it was read. Call get_video_edit again, then apply the change to that revision.",
       "The edit changed since it was read. Run pictavo record edit again, then apply the change to that revision."},
      {"\"capture_id\" must be a capture id such as the ones list_recent_captures returns.",
       "The capture must be a capture id such as the ones pictavo history returns."},
      {"\"capture_id\" is required.", "A capture is required."},
      {"\"delay_seconds\" must be a whole number from 0 to 10.", "--delay must be a whole number from 0 to 10."},
      {"\"fps\" must be 15, 30, 60 or 120.", "--fps must be 15, 30, 60 or 120."},
      {MCPMessages::turnedOff,
       "Pictavo isn't allowing AI assistants or the command line right now. Open Pictavo Settings › Automation and "
       "turn on \"Allow AI assistants and the command line\", then try again."},
      {MCPMessages::noScreenRecordingPermission,
       "Pictavo doesn't have screen capture permission, so it can't capture the screen. Open your desktop's settings "
       "and turn on screen recording for Pictavo (Pictavo itself, not the terminal), then quit and reopen Pictavo."},
      {MCPMessages::accessibilityNeeded,
       "Automatic scrolling needs an X11 session: Wayland lets no application scroll another. Log in to an X11 "
       "session, then try again."},
      {MCPRelay::withoutDisplayMessage,
       "Pictavo isn't open, and this assistant started Pictavo's server without a display (DISPLAY or "
       "WAYLAND_DISPLAY), so it can't open Pictavo. Open Pictavo, or copy the configuration again in Pictavo "
       "Settings › Automation and paste it into the assistant's settings."},
  };
  for (const auto& [assistants, commands] : rows) {
    EXPECT_EQ(render(MCPToolResult::error(assistants, MCPErrorKind::usage), "capture_screenshot", false),
              (Rendered{"", "pictavo: " + commands + "\n", 2}));
    EXPECT_EQ(render(answer({{"path", "/a.png"}, {"note", assistants}}), "capture_screenshot", false),
              (Rendered{"/a.png\n", commands + "\n", 0}));
  }
}

TEST(PictavoCLIRenderTest, JsonIsPrintedUnchangedWithOneLineFeed) {
  const std::string text = "{\n  \"captures\": []\n}";
  EXPECT_EQ(render(MCPToolResult::text(text), "list_recent_captures", true), (Rendered{text + "\n", "", 0}));
  EXPECT_EQ(render(MCPToolResult::text("line\n"), "other_tool", true), (Rendered{"line\n\n", "", 0}));
}

TEST(PictavoCLIRenderTest, TextThatIsNoObjectIsPrintedAsText) {
  EXPECT_EQ(render(MCPToolResult::text("No text found."), "recognize_text", false),
            (Rendered{"", "No text found.\n", 0}));
  EXPECT_EQ(render(MCPToolResult::text("Hello\nworld"), "recognize_text", false), (Rendered{"Hello\nworld\n", "", 0}));
  EXPECT_EQ(render(MCPToolResult::text("done\n"), "other_tool", false), (Rendered{"done\n", "", 0}));
  EXPECT_EQ(render(MCPToolResult::text("[1,2]"), "list_displays", false), (Rendered{"[1,2]\n", "", 0}));
}

TEST(PictavoCLIRenderTest, EachToolPrintsItsLines) {
  struct Case {
    std::string tool;
    MCPValue object;
    Rendered expected;
  };
  const std::vector<Case> cases = {
      {"capture_screenshot", {{"path", "/h/a.png"}, {"output_path", "/o/a.png"}}, {"/o/a.png\n", "", 0}},
      {"capture_area_interactive", {{"path", "/h/a.png"}}, {"/h/a.png\n", "", 0}},
      {"capture_phone_screenshot", {{"copied_to_clipboard", true}}, {"", "Copied to the clipboard.\n", 0}},
      {"stop_screen_recording", {{"copied_to_clipboard", false}}, {"", "", 0}},
      {"get_capture", {{"path", 3}, {"note", "Saved."}, {"error", "Not copied."}}, {"", "Saved.\nNot copied.\n", 1}},
      {"read_qr_codes", {{"codes", {{{"text", "A"}}, {{"kind", "qr"}}, {{"text", "B"}}}}}, {"A\nB\n", "", 0}},
      {"read_qr_codes", {{"codes", {{{"kind", "qr"}}}}}, {"", "No QR codes found.\n", 0}},
      {"list_recent_captures", {{"captures", {{{"id", "X"}}}}}, {"X\t\t\t\t\n", "", 0}},
      {"list_recent_captures", {{"captures", {{{"id", "X"}}, 5}}}, {"", "No captures found.\n", 0}},
      {"list_displays", {{"displays", MCPValue::array()}}, {"", "", 0}},
      {"list_windows", {{"windows", MCPValue::array()}}, {"", "No windows found.\n", 0}},
      {"list_phones", MCPValue::object(), {"", "No phones connected.\n", 0}},
      {"pin_image", MCPValue::object(), {"Pinned.\n", "", 0}},
      {"open_in_editor", {{"capture_id", "ID"}}, {"ID\n", "", 0}},
      {"copy_to_clipboard", MCPValue::object(), {"Copied to the clipboard.\n", "", 0}},
      {"start_screen_recording", {{"state", "recording"}}, {"Recording. Stop it with: pictavo record stop\n", "", 0}},
      {"get_video_edit", {{"edit", {{"b", "x/y"}, {"a", 1}}}}, {"{\"a\":1,\"b\":\"x/y\"}\n", "", 0}},
      {"set_video_edit", {{"revision", 2}}, {"{}\n", "", 0}},
      {"export_recording", {{"path", "/m/v.mp4"}, {"output_path", "/o/v.mp4"}}, {"/m/v.mp4\n", "", 0}},
      {"get_recording_status",
       {{"state", "recording"}, {"elapsed_seconds", 12.345}, {"started_by", "Night Owl"}},
       {"recording\t12.3 s\tstarted by Night Owl\n", "", 0}},
      {"get_recording_status", {{"elapsed_seconds", true}}, {"idle\n", "", 0}},
      {"get_recording_status",
       {{"state", "countdown"}, {"waiting_for", "No camera is connected"}, {"elapsed_seconds", 0}},
       {"countdown\twaiting for an answer to \"No camera is connected\"\t0.0 s\n", "", 0}},
      {"get_recording_status", {{"elapsed_seconds", 0.05}}, {"idle\t0.1 s\n", "", 0}},
      {"get_recording_status", {{"state", "countdown"}, {"seconds_left", 2}, {"elapsed_seconds", 0}, {"started_by", "user"}},
       {"countdown\t2 s left\tstarted by user\n", "", 0}},
      {"open_window", {{"page", "home"}, {"note", "Opened."}}, {"", "Opened.\n", 0}},
      {"list_tools_unknown", {{"b", 1}}, {"{\"b\":1}\n", "", 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(render(answer(c.object), c.tool, false), c.expected) << c.tool << " " << c.object.dump();
}

// The picture came back but its save failed: the path printed is the written file, the error goes to standard
// error, and the status is the failed kind's, with --json too.
TEST(PictavoCLIRenderTest, AnAnswerThatCarriesAnErrorEndsWithTheFailedStatus) {
  const MCPValue saveFailed = {{"saved_to_history", false},
                               {"output_path", "/o/a.png"},
                               {"error", "It couldn't be saved to history: No space left on device."}};
  EXPECT_EQ(render(answer(saveFailed), "capture_screenshot", false),
            (Rendered{"/o/a.png\n", "It couldn't be saved to history: No space left on device.\n", 1}));
  EXPECT_EQ(render(answer(saveFailed), "capture_screenshot", true).status, 1);
  // The application answers such a capture as a failure with the same fields: shown the same way.
  const MCPToolResult failed(MCPToolResult::json(saveFailed).content(), true, MCPErrorKind::failed);
  EXPECT_EQ(render(failed, "capture_screenshot", false),
            (Rendered{"/o/a.png\n", "It couldn't be saved to history: No space left on device.\n", 1}));
  EXPECT_EQ(render(failed, "capture_screenshot", true).status, 1);
  EXPECT_EQ(render(answer({{"saved_to_history", true}, {"path", "/h/a.png"}}), "capture_screenshot", true).status, 0);
}

TEST(PictavoCLIRenderTest, RowsJoinTheirFieldsWithTabs) {
  const MCPValue builtIn = {{"id", 1},
                            {"name", "Built-in"},
                            {"scale", 2},
                            {"main", true},
                            {"frame", {{"x", 0}, {"y", 0}, {"width", 1512}, {"height", 982}}}};
  EXPECT_EQ(displayRow(builtIn), "1\tBuilt-in\t1512x982 at 0,0\t2x\tmain");
  MCPValue side = builtIn;
  side["main"] = false;
  side["scale"] = 1.5;
  EXPECT_EQ(displayRow(side), "1\tBuilt-in\t1512x982 at 0,0\t1.5x");
  EXPECT_EQ(displayRow({{"id", "7"}}), "0\t\t?x? at ?,?");

  EXPECT_EQ(frameText({{"x", 0}, {"width", 1440}, {"height", 900}}), "1440x900 at 0,?");
  EXPECT_EQ(frameText({{"x", -1920.5}, {"y", 1e7}, {"width", 0.125}, {"height", "900"}}), "0.125x? at -1920.5,1e+07");

  EXPECT_EQ(windowRow({{"id", 42},
                       {"app", "Editor"},
                       {"title", " Notes "},
                       {"frame", {{"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}}}}),
            "42\tEditor\t Notes \t3x4 at 1,2");
  EXPECT_EQ(windowRow({{"title", "t"}}), "0\t\tt\t?x? at ?,?");

  EXPECT_EQ(phoneRow({{"id", "A1"}, {"name", "Pixel"}, {"kind", "android"}, {"connection", "usb"}, {"ready", false}}),
            "A1\tPixel\tandroid\tusb\t\tnot allowed yet");
  EXPECT_EQ(phoneRow({{"id", "A1"},
                      {"name", "Pad"},
                      {"kind", "ipad"},
                      {"connection", "usb"},
                      {"pixel_width", 2048},
                      {"ready", true}}),
            "A1\tPad\tipad\tusb\t2048x0");
  EXPECT_EQ(phoneRow({{"id", "A1"}, {"pixel_width", 1.5}}), "A1");

  EXPECT_EQ(captureRow({{"id", "X"}, {"date", "2026-01-02"}, {"kind", "screenshot"}, {"title", 3}, {"path", "/p.png"}}),
            "X\t2026-01-02\tscreenshot\t\t/p.png");
}

}  // namespace
}  // namespace pictavo::PictavoCLI
