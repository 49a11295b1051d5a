// What a Wayland desktop cannot do is not offered there: sway lists no windows to Pictavo and shares no clicks,
// so the capture overlay's mode bar, read as a screen reader reads it, holds no window, scrolling or step mode,
// History no filter for window or scrolling captures, and the guide no window or scrolling shortcut to set up.
#include "app/accessible_elements.h"
#include "app/built_application.h"
#include "app/shortcut_command.h"
#include "app/test_pictures.h"
#include "foundation/settings/app_settings.h"
#include "onboarding/onboarding_progress.h"
#include "platform/testing/kept_settings.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>

namespace pictavo {
namespace {

using testsupport::AccessibilityBus;
using testsupport::AccessibleElement;
using testsupport::eventually;
using testsupport::RunningApplication;
using testsupport::runTool;
using testsupport::wtypePresses;

TEST(ModesWaylandTest, TheOverlaysModeBarOffersOnlyTheModesSwayCanDo) {
  const QString application = testsupport::builtApplication();
  ASSERT_FALSE(application.isEmpty()) << "the Pictavo executable is not built";
  // What the application writes goes too, once it has ended: the tests after this one start as they would alone.
  const testing::KeptSettings kept{AppSettings::shared().defaults()};
  AppSettings& settings = AppSettings::shared();
  settings.setShowQuickOverlay(false);
  settings.setOnboardingCompleted(true);
  testsupport::forgetShownShortcutNotice(settings.defaults());
  RunningApplication running;
  ASSERT_TRUE(running.startReadable()) << running.output();
  const auto output = [&] { return running.output(); };
  // sway keeps the keys with a focused X11 window, the launch's shortcut notice: the user closes it first.
  ASSERT_TRUE(testsupport::closeShortcutNotice()) << output();

  const std::optional<QString> line = ShortcutCommand::bindsym(*defaultShortcut(AppAction::captureArea),
                                                               AppAction::captureArea, application);
  ASSERT_TRUE(line);
  ASSERT_TRUE(runTool(QStringLiteral("swaymsg"), {*line}).ok);
  ASSERT_TRUE(runTool(QStringLiteral("wtype"), wtypePresses(line->section(u' ', 1, 1))).ok);

  AccessibilityBus screenReader;
  QStringList names;
  ASSERT_TRUE(eventually([&] {
    const auto bar = screenReader.find(QStringLiteral("Pictavo"), [](const AccessibleElement& element) {
      return element.name == u"Capture Mode";
    });
    if (!bar) return false;
    names.clear();
    for (const AccessibleElement& part : screenReader.children(*bar)) names << part.name;
    return names.contains(QStringLiteral("Record Screen"));
  }, std::chrono::seconds(30))) << "no mode bar with Record Screen: " << names.join(u", ").toStdString() << "\n"
                                << output();
  EXPECT_TRUE(names.contains(QStringLiteral("Capture Area"))) << names.join(u", ").toStdString();
  for (const char* leftOut : {"Capture Window", "Scrolling Capture", "Record Steps"})
    EXPECT_FALSE(names.contains(QLatin1String(leftOut))) << leftOut << " in " << names.join(u", ").toStdString();
  const QImage screen = testsupport::waylandScreen();
  if (!screen.isNull()) {
    EXPECT_TRUE(screen.save(testing::picturePath(QStringLiteral("mode-bar-wayland.png"))));
  }
  ASSERT_TRUE(runTool(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Escape")}).ok);
}

TEST(ModesWaylandTest, HistoryOffersNoFilterForCapturesSwayCannotMake) {
  const QString application = testsupport::builtApplication();
  ASSERT_FALSE(application.isEmpty()) << "the Pictavo executable is not built";
  const testing::KeptSettings kept{AppSettings::shared().defaults()};
  AppSettings::shared().setOnboardingCompleted(true);
  RunningApplication running;
  ASSERT_TRUE(running.startReadable()) << running.output();
  // What sway runs for the History key.
  ASSERT_TRUE(runTool(application, {QStringLiteral("--shortcut"), QStringLiteral("openHistory")}).ok) << running.output();

  AccessibilityBus screenReader;
  const auto shown = [&](const char* name) {
    return screenReader.find(QStringLiteral("Pictavo"), [name](const AccessibleElement& element) {
      return element.name == QLatin1String(name);
    }).has_value();
  };
  ASSERT_TRUE(eventually([&] { return shown("Areas") && shown("Recordings"); }, std::chrono::seconds(30)))
      << "History shows no filters\n" << running.output();
  EXPECT_FALSE(shown("Windows"));
  EXPECT_FALSE(shown("Scrolling"));
}

TEST(ModesWaylandTest, TheGuideSetsUpNoShortcutForCapturesSwayCannotMake) {
  const testing::KeptSettings kept{AppSettings::shared().defaults()};
  // The guide resumes where it was left: at its shortcuts.
  OnboardingProgress progress;
  progress.step = OnboardingStep::shortcuts;
  progress.save(AppSettings::shared());
  RunningApplication running;
  // Started as the user starts it, not quietly at login, and read as a screen reader reads it.
  qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  const bool started = running.start({});
  qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
  ASSERT_TRUE(started) << running.output();

  AccessibilityBus screenReader;
  const auto shown = [&](const char* name) {
    return screenReader.find(QStringLiteral("Pictavo"), [name](const AccessibleElement& element) {
      return element.name == QLatin1String(name);
    }).has_value();
  };
  ASSERT_TRUE(eventually([&] { return shown("Capture Area shortcut"); }, std::chrono::seconds(30)))
      << "the guide shows no shortcuts\n" << [&] {
           std::string all;
           for (const AccessibleElement& e : screenReader.shownElements(QStringLiteral("Pictavo"))) all += e.name.toStdString() + " | ";
           return all;
         }();
  EXPECT_TRUE(shown("Capture Full Screen shortcut"));
  EXPECT_TRUE(shown("Record Screen shortcut"));
  EXPECT_FALSE(shown("Capture Window shortcut"));
  EXPECT_FALSE(shown("Scrolling Capture shortcut"));
  const QImage screen = testsupport::waylandScreen();
  if (!screen.isNull()) {
    EXPECT_TRUE(screen.save(testing::picturePath(QStringLiteral("guide-shortcuts-wayland.png"))));
  }
}

}  // namespace
}  // namespace pictavo
