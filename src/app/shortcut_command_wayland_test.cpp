// On a Wayland desktop the desktop holds the keys: sway runs the command the application shows for an action,
// and the running application performs it.
#include "app/built_application.h"
#include "app/shortcut_command.h"
#include "app/sway_drawing_order.h"
#include "app/single_instance.h"
#include "foundation/settings/app_settings.h"
#include "platform/testing/kept_settings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pictavo {
namespace {

using testsupport::drawingOrder;
using testsupport::eventually;
using testsupport::RunningApplication;
using testsupport::runTool;
using testsupport::ToolRun;
using testsupport::wtypePresses;


TEST(ShortcutCommandWaylandTest, SwayRunsTheShownBindsymLineAndTheRunningApplicationPerformsTheAction) {
  const QString application = testsupport::builtApplication();
  ASSERT_FALSE(application.isEmpty()) << "the Pictavo executable is not built";

  const testing::KeptSettings kept{AppSettings::shared().defaults()};  // what the launch writes
  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto logged = [&](const std::string& text) { return running.output().find(text) != std::string::npos; };

  // The line the application shows for Record Steps (Wayland shares no clicks: performing it says so).
  const std::optional<KeyCombo> keys = defaultShortcut(AppAction::recordSteps);
  ASSERT_TRUE(keys);
  const std::optional<QString> line = ShortcutCommand::bindsym(*keys, AppAction::recordSteps, application);
  ASSERT_TRUE(line);
  ASSERT_EQ(line->section(u' ', 1, 1), QStringLiteral("Alt+Mod4+r"));
  const ToolRun bound = runTool(QStringLiteral("swaymsg"), {*line});
  ASSERT_TRUE(bound.ok) << bound.output.toStdString();
  const ToolRun pressed = runTool(QStringLiteral("wtype"), wtypePresses(line->section(u' ', 1, 1)));
  ASSERT_TRUE(pressed.ok) << pressed.output.toStdString();
  EXPECT_TRUE(eventually([&] { return logged("step recording refused: this desktop shares no clicks"); },
                         std::chrono::seconds(30)))
      << running.output();
  EXPECT_TRUE(running.isRunning()) << running.output();
}

// A program in a folder whose name has a space or an apostrophe, as a copy run from such a checkout is: sway runs
// its line with the program's path whole.
TEST(ShortcutCommandWaylandTest, SwayRunsTheBindsymLineOfAProgramInAFolderWithASpace) {
  const KeyCombo keys{96, KeyCombo::option | KeyCombo::shift};  // Alt+Shift+F5, bound by nothing else
  for (const char* name : {"with space", "it's here"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path folder = std::filesystem::path(std::getenv("TMPDIR")) / name;
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / "Pictavo";
    std::ofstream(program) << "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/ran\"\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const std::optional<QString> line =
        ShortcutCommand::bindsym(keys, AppAction::captureArea, QString::fromStdString(program.string()));
    ASSERT_TRUE(line);
    const ToolRun bound = runTool(QStringLiteral("swaymsg"), {*line});
    ASSERT_TRUE(bound.ok) << bound.output.toStdString();
    const QString swayKeys = line->section(u' ', 1, 1);
    const ToolRun pressed = runTool(QStringLiteral("wtype"), wtypePresses(swayKeys));
    ASSERT_TRUE(pressed.ok) << pressed.output.toStdString();
    std::string ran;
    EXPECT_TRUE(eventually([&] {
      std::ifstream in(folder / "ran");
      return std::getline(in, ran) && !ran.empty();
    }, std::chrono::seconds(20))) << line->toStdString();
    EXPECT_EQ(ran, "--shortcut captureArea");
    runTool(QStringLiteral("swaymsg"), {QStringLiteral("unbindsym ") + swayKeys});
  }
}

// A first launch opens the guide and the notice that says how to add the shortcuts to sway: the notice is
// what the user sees on top, not hidden behind the guide (and, as every notice, it leaves the keyboard where it is).
TEST(ShortcutCommandWaylandTest, TheFirstLaunchsShortcutNoticeStandsAboveTheGuide) {
  const testing::KeptSettings kept{AppSettings::shared().defaults()};  // what the first launch writes
  RunningApplication running;
  ASSERT_TRUE(running.start({})) << running.output();
  std::vector<std::string> order;
  const auto place = [&](const std::string& prefix) {
    const auto found = std::find_if(order.begin(), order.end(), [&](const std::string& name) { return name.rfind(prefix, 0) == 0; });
    return found == order.end() ? -1 : int(found - order.begin());
  };
  EXPECT_TRUE(eventually([&] {
    const ToolRun tree = runTool(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    if (!tree.ok) return false;
    order.clear();
    drawingOrder(nlohmann::json::parse(tree.output.toStdString(), nullptr, false), order);
    return place("Welcome to Pictavo") >= 0 && place("Add Pictavo") > place("Welcome to Pictavo");
  }, std::chrono::seconds(20))) << "drawn, the last on top: " << ::testing::PrintToString(order) << "\n" << running.output();
}

}  // namespace
}  // namespace pictavo
