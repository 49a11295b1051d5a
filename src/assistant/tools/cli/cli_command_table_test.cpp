#include "assistant/server/mcp_helper.h"
#include "assistant/tools/cli/cli_help_texts.h"
#include "assistant/tools/cli/cli_test_support.h"
#include "platform/testing/source_path.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace pictavo::PictavoCLI {
namespace {

const std::string tableDirectory = "/data/me";
const std::string generalHint = "Run 'pictavo help' for the commands.\n";

std::string goldenHelp(const std::string& name) {
  std::ifstream file(testsupport::sourceFolder(__FILE__) / "testdata" / "help" / (name + ".txt"),
                     std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(PictavoCLIHelpTest, EveryTextEqualsItsGoldenCopy) {
  EXPECT_EQ(generalHelp(), goldenHelp("general"));
  for (const auto& [word, text] : helpTextList()) EXPECT_EQ(text, goldenHelp(word)) << word;
}

TEST(PictavoCLIHelpTest, HelpIsAskedInEveryFormAndLookedUpExactly) {
  const Parsed general = Parsed::local(generalHelp(), "", 0);
  for (const Words& words : std::vector<Words>{{}, {"help"}, {"--help"}, {"-h"}})
    EXPECT_EQ(parse(words, tableDirectory), general) << testing::PrintToString(words);
  for (const auto& [word, text] : helpTextList()) {
    const Parsed answer = Parsed::local(text, "", 0);
    EXPECT_EQ(parse({"help", word}, tableDirectory), answer) << word;
    EXPECT_EQ(parse({"-h", word, "extra"}, tableDirectory), answer) << word;
    EXPECT_EQ(parse({word, "--help"}, tableDirectory), answer) << word;
  }
  // "--version" has no text of its own.
  EXPECT_EQ(parse({"--version", "-h"}, tableDirectory), general);
  expectRefusals({{{"help", "help"}, "pictavo: There's no command \"help\".\n" + generalHint},
                  {{"help", "Capture"}, "pictavo: There's no command \"Capture\".\n" + generalHint}},
                 tableDirectory);
}

TEST(PictavoCLICommandTableTest, VersionIsAnsweredWithoutTheApplication) {
  const std::string version = MCPHelper::appVersion();
  EXPECT_EQ(parse({"version"}, tableDirectory), Parsed::local("Pictavo " + version + "\n", "", 0));
  EXPECT_EQ(parse({"--version", "--json"}, tableDirectory),
            Parsed::local("{\"version\":\"" + version + "\"}\n", "", 0));
  expectRefusals({{{"version", "extra"}, usageLines("Unexpected argument \"extra\".", "version")},
                  {{"--version", "extra"}, usageLines("Unexpected argument \"extra\".", "version")},
                  {{"--version", "--bogus"}, usageLines("Unknown option --bogus.", "--version")}},
                 tableDirectory);
}

TEST(PictavoCLICommandTableTest, CommandsBecomeTheirToolCalls) {
  expectCalls(
      {
          {{"scroll"}, {"scroll", "scrolling_capture", {{"include_image", false}}}},
          {{"scroll", "--app", "Reader", "--title", "Doc", "--max-seconds", "30", "-o", "long.png", "--json"},
           {"scroll",
            "scrolling_capture",
            {{"app", "Reader"},
             {"title", "Doc"},
             {"max_seconds", 30},
             {"include_image", false},
             {"output_path", "/data/me/long.png"}},
            true}},
          {{"pin", "--clipboard"}, {"pin", "pin_image", {{"clipboard", true}}}},
          {{"pin", "../a.png"}, {"pin", "pin_image", {{"file_path", "/data/a.png"}}}},
          {{"pin", "--capture", "ID"}, {"pin", "pin_image", {{"capture_id", "ID"}}}},
          {{"edit", "a.png"}, {"edit", "open_in_editor", {{"file_path", "/data/me/a.png"}}}},
          {{"edit", "--capture", "ID", "--json"}, {"edit", "open_in_editor", {{"capture_id", "ID"}}, true}},
          {{"copy", "X"}, {"copy", "copy_to_clipboard", {{"capture_id", "X"}}}},
          {{"history"}, {"history", "list_recent_captures", MCPValue::object()}},
          {{"history", "-n", "0", "-q", "red car"},
           {"history", "list_recent_captures", {{"limit", 0}, {"query", "red car"}}}},
          {{"displays", "--json"}, {"displays", "list_displays", MCPValue::object(), true}},
          {{"phones"}, {"phones", "list_phones", MCPValue::object()}},
          {{"windows", "--app", "Editor"}, {"windows", "list_windows", {{"app", "Editor"}}}},
          {{"open"}, {"open", "open_window", {{"page", "home"}}}},
          {{"open", "settings"}, {"open", "open_window", {{"page", "settings"}}}},
      },
      tableDirectory);
}

TEST(PictavoCLICommandTableTest, RefusalsNameTheCommandAsTyped) {
  const std::string pinBoth = "Give a file or --capture ID, not both.";
  const std::string pinOne = "Give one of FILE, --capture ID and --clipboard.";
  expectRefusals(
      {
          {{"Capture"}, "pictavo: There's no command \"Capture\".\n" + generalHint},
          {{"--json"}, "pictavo: There's no command \"--json\".\n" + generalHint},
          {{"pin"}, usageLines(pinOne, "pin")},
          {{"pin", "a.png", "--clipboard"}, usageLines(pinOne, "pin")},
          {{"pin", "--capture", "X", "--clipboard"}, usageLines(pinOne, "pin")},
          {{"pin", "a.png", "--capture", "X"}, usageLines(pinBoth, "pin")},
          {{"pin", "a.png", "b.png"}, usageLines("Give one file.", "pin")},
          {{"edit"}, usageLines("Give a file or --capture ID.", "edit")},
          {{"edit", "a", "--capture", "X"}, usageLines(pinBoth, "edit")},
          {{"copy"}, usageLines("Give the capture id to copy.", "copy")},
          {{"copy", "a", "b"}, usageLines("Give the capture id to copy.", "copy")},
          {{"open", "Settings"}, usageLines("There's no page \"Settings\"; use home, history or settings.", "open")},
          {{"open", "home", "history"}, usageLines("Give one page: home, history or settings.", "open")},
          {{"scroll", "extra"}, usageLines("Unexpected argument \"extra\".", "scroll")},
          {{"scroll", "--id", "0"}, usageLines("--id needs a window number from 'pictavo windows'.", "scroll")},
          {{"scroll", "--max-seconds", "1.5"},
           usageLines("--max-seconds needs a whole number, not \"1.5\".", "scroll")},
          {{"history", "--limit", "ten"}, usageLines("--limit needs a whole number, not \"ten\".", "history")},
          {{"windows", "--title", "x"}, usageLines("Unknown option --title.", "windows")},
          {{"displays", "1"}, usageLines("Unexpected argument \"1\".", "displays")},
          {{"phones", "--help", "--bogus"}, usageLines("Unknown option --bogus.", "phones")},
      },
      tableDirectory);
}

}  // namespace
}  // namespace pictavo::PictavoCLI
