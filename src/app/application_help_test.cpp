#include "app/application_help.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pictavo
