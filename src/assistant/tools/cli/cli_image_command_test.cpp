#include "assistant/tools/cli/cli_commands.h"
#include "assistant/tools/cli/cli_help_texts.h"
#include "assistant/tools/cli/cli_test_support.h"

#include <filesystem>
#include <fstream>

namespace pictavo::PictavoCLI {
namespace {

namespace fs = std::filesystem;

TEST(PictavoCLIImageCommandTest, ReadsATargetAFileOrACapture) {
  const std::string directory = freshDirectory("image-command");
  expectCalls(
      {
          {{"ocr", "screen"}, {"ocr", "recognize_text", {{"target", "screen"}}}},
          {{"qr", "window", "--app", "Editor"}, {"qr", "read_qr_codes", {{"target", "window"}, {"app", "Editor"}}}},
          {{"ocr", "--json", "a.png"},
           {"ocr", "recognize_text", {{"file_path", directory + "/a.png"}, {"include_boxes", true}}, true}},
          {{"qr", "--json", "a.png"}, {"qr", "read_qr_codes", {{"file_path", directory + "/a.png"}}, true}},
          {{"ocr", "--capture", "not-even-a-uuid"}, {"ocr", "recognize_text", {{"capture_id", "not-even-a-uuid"}}}},
          {{"ocr", "region", "--rect", "1,2,3,4", "--json"},
           {"ocr",
            "recognize_text",
            {{"target", "region"}, {"x", 1.0}, {"y", 2.0}, {"width", 3.0}, {"height", 4.0}, {"include_boxes", true}},
            true}},
      },
      directory);
}

TEST(PictavoCLIImageCommandTest, AFileNamedLikeATargetIsReadAsTheFile) {
  const std::string directory = freshDirectory("image-command");
  std::ofstream(fs::path(directory) / "region") << "not an image";
  fs::create_directory(fs::path(directory) / "window");
  expectCalls({{{"ocr", "region"}, {"ocr", "recognize_text", {{"file_path", directory + "/region"}}}},
               {{"qr", "window"}, {"qr", "read_qr_codes", {{"file_path", directory + "/window"}}}}},
              directory);
}

TEST(PictavoCLIImageCommandTest, RefusesSourcesThatDontMakeOne) {
  const std::string directory = freshDirectory("image-command");
  const auto ocrRefused = [](const std::string& message) { return usageLines(message, "ocr"); };
  expectRefusals(
      {
          {{"ocr", "screen", "--capture", "X"}, ocrRefused("Give one of a target, a file and --capture ID.")},
          {{"ocr", "screen", "extra"}, ocrRefused("Give one of a target, a file and --capture ID.")},
          {{"ocr", "shot.png", "--app", "Editor"}, ocrRefused("--app needs a target: screen, window or region.")},
          {{"ocr", "shot.png", "--rect", "0,0,10,10", "--title", "x"},
           ocrRefused("--rect needs a target: screen, window or region.")},
          {{"ocr", "a.png", "b.png"}, ocrRefused("Give one file.")},
          {{"ocr"}, ocrRefused("Give a file or --capture ID.")},
          {{"ocr", "a.png", "--capture", "X"}, ocrRefused("Give a file or --capture ID, not both.")},
          {{"ocr", "-o", "out.txt", "screen"}, ocrRefused("Unknown option -o.")},
          {{"qr", "screen", "--title", "t"}, usageLines("--title doesn't apply to screen.", "qr")},
      },
      directory);
  EXPECT_EQ(parse({"qr", "a.png", "--help"}, directory), Parsed::local(*helpText("qr"), "", 0));
}

}  // namespace
}  // namespace pictavo::PictavoCLI
