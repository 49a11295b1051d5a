#include "assistant/tools/cli/cli_commands.h"
#include "assistant/tools/cli/cli_help_texts.h"
#include "assistant/tools/cli/cli_test_support.h"

namespace pictavo::PictavoCLI {
namespace {

const std::string captureDirectory = "/home/me/work";

TEST(PictavoCLICaptureTest, KindWordsAndOptionsBecomeOneToolCall) {
  expectCalls(
      {
          {{"capture", "screen"}, {"capture", "capture_screenshot", {{"target", "screen"}, {"include_image", false}}}},
          {{"capture", "window", "--app", "Editor", "--no-shadow"},
           {"capture",
            "capture_screenshot",
            {{"target", "window"}, {"app", "Editor"}, {"shadow", false}, {"include_image", false}}}},
          {{"capture", "window", "--id", "9", "--shadow", "--cursor"},
           {"capture",
            "capture_screenshot",
            {{"target", "window"},
             {"window_id", 9},
             {"shadow", true},
             {"include_cursor", true},
             {"include_image", false}}}},
          {{"capture", "region", "--rect", "0,0,100,100", "--delay", "3", "-o", "a.jpg", "--json"},
           {"capture",
            "capture_screenshot",
            {{"target", "region"},
             {"x", 0.0},
             {"y", 0.0},
             {"width", 100.0},
             {"height", 100.0},
             {"delay_seconds", 3},
             {"include_image", false},
             {"output_path", "/home/me/work/a.jpg"},
             {"format", "jpeg"}},
            true}},
          {{"capture", "screen", "--display", "2", "--no-history", "-o", "s.png", "--clipboard"},
           {"capture",
            "capture_screenshot",
            {{"target", "screen"},
             {"display_id", 2},
             {"save_to_history", false},
             {"copy_to_clipboard", true},
             {"include_image", false},
             {"output_path", "/home/me/work/s.png"}}}},
          {{"capture", "area", "--timeout", "600", "--delay", "20", "--clipboard"},
           {"capture",
            "capture_area_interactive",
            {{"timeout_seconds", 600}, {"delay_seconds", 20}, {"copy_to_clipboard", true}, {"include_image", false}}}},
          {{"capture", "phone", "--no-history", "--clipboard", "--device", "Pixel 7", "--frame"},
           {"capture",
            "capture_phone_screenshot",
            {{"device", "Pixel 7"},
             {"device_frame", true},
             {"save_to_history", false},
             {"copy_to_clipboard", true},
             {"include_image", false}}}},
          {{"capture", "phone", "--no-frame", "--format", "jpg"},
           {"capture",
            "capture_phone_screenshot",
            {{"device_frame", false}, {"include_image", false}, {"format", "jpeg"}}}},
      },
      captureDirectory);
}

TEST(PictavoCLICaptureTest, TheFirstFailingCheckIsReportedWithTheCaptureHint) {
  const auto refused = [](const std::string& message) { return usageLines(message, "capture"); };
  const std::string sayWhat = "Say what to capture: screen, window, region, area or phone.";
  expectRefusals(
      {
          {{"capture"}, refused(sayWhat)},
          {{"capture", "-o", "a.png", "screen"}, refused(sayWhat)},
          {{"capture", "screen", "extra"}, refused("Unexpected argument \"extra\".")},
          {{"capture", "Area"}, refused("The target is screen, window or region, not \"Area\".")},
          {{"capture", "foo", "--bogus"}, refused("Unknown option --bogus.")},
          {{"capture", "area", "--cursor"}, refused("Unknown option --cursor.")},
          {{"capture", "phone", "--delay", "2"}, refused("Unknown option --delay.")},
          {{"capture", "screen", "--timeout", "5"}, refused("Unknown option --timeout.")},
          {{"capture", "screen", "--no-shadow"}, refused("--shadow applies only to window captures.")},
          {{"capture", "window", "--app", "A", "--shadow", "--no-shadow"},
           refused("Give --shadow or --no-shadow, not both.")},
          {{"capture", "phone", "--frame", "--no-frame"}, refused("Give --frame or --no-frame, not both.")},
          {{"capture", "phone", "--no-history"},
           refused("With --no-history, give -o FILE or --clipboard so the capture goes somewhere.")},
          {{"capture", "screen", "--no-history", "--format", "png"},
           refused("With --no-history, give -o FILE or --clipboard so the capture goes somewhere.")},
          {{"capture", "area", "--delay", "1.5"}, refused("--delay needs a whole number, not \"1.5\".")},
          {{"capture", "screen", "--delay", "x", "-o", "a/"}, refused("--delay needs a whole number, not \"x\".")},
          {{"capture", "region", "--rect", "1,2,3,4", "--display", "1"}, refused("--display doesn't apply to region.")},
      },
      captureDirectory);
}

TEST(PictavoCLICaptureTest, HelpWinsWhereverItIsAsked) {
  const Parsed help = Parsed::local(*helpText("capture"), "", 0);
  for (const Words& words : std::vector<Words>{{"capture", "--json", "--help"},
                                               {"capture", "-h"},
                                               {"capture", "screen", "extra", "-h"},
                                               {"capture", "phone", "--no-history", "--help"}})
    EXPECT_EQ(parse(words, captureDirectory), help) << testing::PrintToString(words);
}

}  // namespace
}  // namespace pictavo::PictavoCLI
