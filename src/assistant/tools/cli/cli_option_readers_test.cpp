#include "assistant/tools/cli/cli_option_readers.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <pwd.h>

namespace pictavo::PictavoCLI {
namespace {

const std::string readerDirectory = "/work/shots";

TEST(PictavoCLIPathTest, ResolvesAgainstTheCurrentDirectoryAndStandardisesLexically) {
  const std::string home = std::getenv("HOME");
  const passwd* root = ::getpwuid(0);
  ASSERT_NE(root, nullptr);
  struct Case {
    std::string typed;
    std::string resolved;
  };
  const std::vector<Case> cases = {
      {"a.png", "/work/shots/a.png"},
      {"shots/../a.png", "/work/shots/a.png"},
      {"./x//y/./z/", "/work/shots/x/y/z"},
      {"../../../../up.png", "/up.png"},
      {"/abs//path/../b.png", "/abs/b.png"},
      {"/", "/"},
      {"~", home},
      {"~/Shots/a.JPG", home + "/Shots/a.JPG"},
      {"~" + std::string(root->pw_name) + "/x", std::string(root->pw_dir) + "/x"},
      // An unknown user is no home folder: the name stays a relative name.
      {"~no-such-user-here/x", "/work/shots/~no-such-user-here/x"},
      {"a~b", "/work/shots/a~b"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolvePath(c.typed, readerDirectory), c.resolved) << c.typed;
}

TEST(PictavoCLIOutputTest, FormatAndPathFollowTheOptions) {
  struct Case {
    Values values;
    MCPValue expected;
  };
  const std::string home = std::getenv("HOME");
  const std::vector<Case> cases = {
      {{}, {{"include_image", false}}},
      {{{"output", "~/Shots/a.JPG"}},
       {{"include_image", false}, {"output_path", home + "/Shots/a.JPG"}, {"format", "jpeg"}}},
      {{{"output", "a.jpeg"}}, {{"include_image", false}, {"output_path", "/work/shots/a.jpeg"}, {"format", "jpeg"}}},
      {{{"output", "a.webp"}}, {{"include_image", false}, {"output_path", "/work/shots/a.webp"}}},
      {{{"output", ".jpg"}}, {{"include_image", false}, {"output_path", "/work/shots/.jpg"}}},
      {{{"output", "a.jpg"}, {"format", "png"}},
       {{"include_image", false}, {"output_path", "/work/shots/a.jpg"}, {"format", "png"}}},
      {{{"format", "JPEG"}}, {{"include_image", false}, {"format", "jpeg"}}},
      {{{"format", "Jpg"}}, {{"include_image", false}, {"format", "jpeg"}}},
  };
  for (const Case& c : cases) {
    MCPValue into = MCPValue::object();
    ASSERT_TRUE(outputArguments(c.values, into, readerDirectory, "capture").has_value()) << c.expected.dump();
    EXPECT_EQ(into, c.expected);
  }
}

TEST(PictavoCLIOutputTest, RefusesABadFormatBeforeABadFileName) {
  struct Case {
    Values values;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{{"format", "webp"}}, "--format must be png or jpg, not \"webp\"."},
      {{{"output", ""}}, "-o needs a file name."},
      {{{"output", "shots/"}}, "-o needs a file name."},
      {{{"output", "shots/"}, {"format", "gif"}}, "--format must be png or jpg, not \"gif\"."},
  };
  for (const Case& c : cases) {
    MCPValue into = MCPValue::object();
    EXPECT_EQ(outputArguments(c.values, into, readerDirectory, "scroll").error(), (UsageError{c.message, "scroll"}));
  }
}

TEST(PictavoCLITargetTest, TargetWordsAndTheirOptionsBecomeArguments) {
  struct Case {
    std::string target;
    Values values;
    MCPValue expected;
  };
  const std::vector<Case> cases = {
      {"screen", {}, {{"target", "screen"}}},
      {"screen", {{"display", "0"}}, {{"target", "screen"}, {"display_id", 0}}},
      {"window",
       {{"app", "Editor"}, {"title", "Notes"}},
       {{"target", "window"}, {"app", "Editor"}, {"title", "Notes"}}},
      {"window", {{"title", "Notes"}}, {{"target", "window"}, {"title", "Notes"}}},
      {"window", {{"id", "+42"}}, {{"target", "window"}, {"window_id", 42}}},
      {"region",
       {{"rect", "10, 20, 300, 200"}},
       {{"target", "region"}, {"x", 10.0}, {"y", 20.0}, {"width", 300.0}, {"height", 200.0}}},
      {"region",
       {{"rect", "1,,2,3,4"}},
       {{"target", "region"}, {"x", 1.0}, {"y", 2.0}, {"width", 3.0}, {"height", 4.0}}},
      {"region",
       {{"rect", "-5.5,\t1e1 ,0,-0"}},
       {{"target", "region"}, {"x", -5.5}, {"y", 10.0}, {"width", 0.0}, {"height", -0.0}}},
  };
  for (const Case& c : cases) {
    const auto arguments = targetArguments(c.target, c.values, "capture");
    ASSERT_TRUE(arguments.has_value()) << c.expected.dump() << ": " << arguments.error().message;
    EXPECT_EQ(*arguments, c.expected);
  }
}

TEST(PictavoCLITargetTest, TheTargetsOwnOptionsAreReadBeforeTheOnesThatDontApply) {
  struct Case {
    std::string target;
    Values values;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"Screen", {}, "The target is screen, window or region, not \"Screen\"."},
      {"screen", {{"display", "-1"}}, "--display needs a display id from 'pictavo displays'."},
      {"screen", {{"display", "main"}, {"app", "Editor"}}, "--display needs a display id from 'pictavo displays'."},
      {"screen", {{"rect", "0,0,1,1"}}, "--rect doesn't apply to screen."},
      {"screen", {{"title", "t"}, {"id", "3"}}, "--id doesn't apply to screen."},
      {"window", {}, "Give --app NAME (with --title TEXT) or --id N for the window."},
      {"window", {{"id", "0"}}, "--id needs a window number from 'pictavo windows'."},
      {"window", {{"id", "-4"}}, "--id needs a window number from 'pictavo windows'."},
      {"window", {{"id", ""}}, "--id needs a window number from 'pictavo windows'."},
      {"window", {{"app", "A"}, {"rect", "0,0,1,1"}, {"display", "1"}}, "--display doesn't apply to window."},
      {"region", {}, "A region needs --rect x,y,width,height (points, from the top-left)."},
      {"region", {{"rect", "1,2,3"}}, "--rect needs four numbers: x,y,width,height."},
      {"region", {{"rect", "1,2,3,4,5"}}, "--rect needs four numbers: x,y,width,height."},
      {"region", {{"rect", "1,2,3,4px"}}, "--rect needs four numbers: x,y,width,height."},
      {"region", {{"rect", "0,0,1,1"}, {"title", "t"}, {"app", "A"}}, "--app doesn't apply to region."},
  };
  for (const Case& c : cases) {
    const auto arguments = targetArguments(c.target, c.values, "record");
    ASSERT_FALSE(arguments.has_value()) << c.message;
    EXPECT_EQ(arguments.error(), (UsageError{c.message, "record"}));
  }
}

TEST(PictavoCLITargetTest, AWindowNeedNotBeNamedWhereThePointerChoosesIt) {
  EXPECT_EQ(windowArguments({}, "scroll", false), MCPValue::object());
}

}  // namespace
}  // namespace pictavo::PictavoCLI
