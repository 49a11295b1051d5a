#include "app/application_help.h"
#include "platform/testing/source_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace pictavo {
namespace {

TEST(ApplicationHelpTest, OnlyTheHelpAndVersionWordsAreAnswered) {
  using Words = std::vector<std::string>;
  const auto answer = [](const Words& words) { return ApplicationHelp::answer(words, "2.5.0"); };
  for (const Words& words : {Words{"Pictavo", "--help"}, Words{"Pictavo", "-h"}, Words{"Pictavo", "a.png", "--help"},
                             Words{"Pictavo", "--version", "--help"}}) {
    const auto text = answer(words);
    ASSERT_TRUE(text) << words[1];
    EXPECT_TRUE(text->starts_with("Usage: Pictavo ")) << *text;
    EXPECT_TRUE(text->ends_with("  --version           Print the version and exit\n"));
  }
  EXPECT_EQ(answer({"Pictavo", "--autostart", "--version"}), "Pictavo 2.5.0\n");
  for (const Words& words : {Words{}, Words{"--help"}, Words{"Pictavo"}, Words{"Pictavo", "--autostart"},
                             Words{"Pictavo", "pictavo://capture?x=--help"}, Words{"Pictavo", "-help"}})
    EXPECT_FALSE(answer(words)) << ::testing::PrintToString(words);
}

// The file manager's entries start the application with --service MODE: the help (and so the manual page) names
// every mode they use.
TEST(ApplicationHelpTest, NamesEveryServiceTheDesktopEntriesRun) {
  const std::string help = *ApplicationHelp::answer({"Pictavo", "--help"}, "1");
  const std::regex service("^Exec=Pictavo --service (\\w+) ");
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(testsupport::sourceFolder(__FILE__) / "resources")) {
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      std::smatch mode;
      if (!std::regex_search(line, mode, service)) continue;
      ++entries;
      EXPECT_NE(help.find(mode[1].str()), std::string::npos) << entry.path().filename() << ": " << mode[1];
    }
  }
  EXPECT_GE(entries, 3);
  EXPECT_NE(help.find("Pictavo --service annotate|copyText|pin FILE..."), std::string::npos);
}

}  // namespace
}  // namespace pictavo
