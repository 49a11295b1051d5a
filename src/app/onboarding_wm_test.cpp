// The setup guide of the built `Pictavo` on a fresh account, as a user goes through it: the keyboard through the
// steps, a click on a capture style, a real first capture with the shortcut, a restart half-way, and the end.
#include "app/recording_e2e_support.h"
#include "app/test_pictures.h"
#include "capture/session/model/capture_options.h"
#include "capture/store/capture_store.h"
#include "foundation/settings/app_settings_keys.h"
#include "foundation/widgets/layout/view_tree.h"
#include "onboarding/onboarding_window.h"
#include "onboarding/onboarding_window_controller.h"
#include "platform/paths/app_paths.h"
#include "settings/fake_hot_keys.h"

#include <QCoreApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testsupport;
using namespace std::chrono_literals;

const QString guideTitle = QStringLiteral("Welcome to Pictavo");

// The running application's settings, read afresh from its file.
struct StoredSettings {
  UserDefaults defaults{AppPaths::configFolder() / "settings.json"};
  AppSettings settings{defaults};
};

std::optional<OnboardingProgress> storedProgress() { return OnboardingProgress::load(StoredSettings().settings); }

bool storedStep(OnboardingStep step) {
  const auto progress = storedProgress();
  return progress && progress->step == step;
}

QString guideWindow() {
  return testsupport::visibleWindows({QStringLiteral("--name"), QLatin1Char('^') + guideTitle + QLatin1Char('$')}).value(0);
}

std::optional<OnboardingStep> storedStepNow() {
  const auto progress = storedProgress();
  return progress ? std::optional(progress->step) : std::nullopt;
}

// Return in the guide's window, as many times as it takes the guide to reach `step`: the next press once the
// guide has moved on a step, or after three seconds when a press was lost.
bool returnUntil(OnboardingStep step) {
  return eventually(
      [&] {
        if (storedStep(step)) return true;
        const QString window = guideWindow();
        if (window.isEmpty()) return false;
        const std::optional<OnboardingStep> before = storedStepNow();
        testsupport::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        pressKeys(QStringLiteral("Return"));
        eventually([&] { return storedStepNow() != before; }, 3s);
        return storedStep(step);
      },
      90s);
}

// Where the capture-style card "Capture at once" sits in the guide's window: the same page laid out here, off
// the screen, by the same code with the same fonts.
QPoint captureAtOnceInWindow() {
  QTemporaryDir folder;
  UserDefaults defaults(std::filesystem::path(folder.path().toStdString()) / "settings.json");
  AppSettings settings(defaults);
  FakeHotKeys hotKeys;
  OnboardingWindowController guide(settings, hotKeys, CaptureStore::shared(), OnboardingSystem{});
  guide.window()->setAttribute(Qt::WA_DontShowOnScreen);
  guide.show();
  guide.go(OnboardingStep::captureStyle, std::nullopt, false);
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  auto* card = firstSubview<QWidget>(guide.window(), QStringLiteral("onboarding.style.area.1"));
  return card ? card->mapTo(guide.window(), card->rect().center()) : QPoint();
}

TEST(OnboardingWmTest, AFirstStartWalksTheGuideResumesAfterARestartAndEndsInTheMainWindow) {
  TrayHost tray;
  ASSERT_TRUE(tray.process.waitForStarted(10'000));
  ASSERT_TRUE(tray.ready());
  const QPoint card = captureAtOnceInWindow();
  ASSERT_FALSE(card.isNull());

  {
    RunningApplication running;
    ASSERT_TRUE(running.start({})) << running.output();
    ASSERT_TRUE(eventually([] { return windowNamed(guideTitle); }, 60s)) << running.output();
    ASSERT_TRUE(returnUntil(OnboardingStep::captureStyle)) << running.output();

    const auto window = windowWhere(running.pid(), [](const QRect& r) { return r.size() == QSize(960, 680); });
    ASSERT_TRUE(window) << running.output();
    click(window->frame.topLeft() + card);
    EXPECT_TRUE(eventually([] { return StoredSettings().settings.value(CaptureOptionKeys::captureOnRelease); }, 20s))
        << running.output();

    ASSERT_TRUE(returnUntil(OnboardingStep::tryCapture)) << running.output();
    // The overlay holds the keyboard once it is up.
    ASSERT_TRUE(pressShortcut(QStringLiteral("alt+z"))) << running.output();
    ASSERT_TRUE(eventually(keyboardTaken, 30s)) << running.output();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    drag(screen.topLeft() + QPoint(40, 60), screen.topLeft() + QPoint(340, 260));
    ASSERT_TRUE(eventually([] { return storedProgress() && storedProgress()->captured; }, 60s)) << running.output();
    // The success page, with the capture's thumbnail, for people to look at.
    if (const auto shown = windowWhere(running.pid(), [](const QRect& r) { return r.size() == QSize(960, 680); })) {
      const QImage shot = testsupport::settledGrab(shown->frame);
      EXPECT_TRUE(shot.save(testing::picturePath(QStringLiteral("onboarding-e2e-try.png"))));
    }
  }

  {
    // Half-way through, a restart: the guide comes back at the step it was left on.
    RunningApplication running;
    ASSERT_TRUE(running.start({})) << running.output();
    ASSERT_TRUE(eventually([] { return windowNamed(guideTitle); }, 60s)) << running.output();
    EXPECT_TRUE(storedStep(OnboardingStep::tryCapture));
    ASSERT_TRUE(returnUntil(OnboardingStep::tour)) << running.output();
    ASSERT_TRUE(returnUntil(OnboardingStep::done)) << running.output();
    // "Start Using Pictavo"
    ASSERT_TRUE(eventually(
        [] {
          if (const QString window = guideWindow(); !window.isEmpty()) {
            testsupport::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
            pressKeys(QStringLiteral("Return"));
          }
          return eventually([] { return StoredSettings().settings.value(AppSettingsKeys::onboardingCompleted); }, 3s);
        },
        60s))
        << running.output();
    // The progress is removed in a write of its own, just after the completion.
    EXPECT_TRUE(eventually([] { return !storedProgress(); }, 30s));
    EXPECT_TRUE(eventually([] { return windowNamed(QStringLiteral("Pictavo")); }, 30s)) << running.output();
    EXPECT_FALSE(windowNamed(guideTitle));
  }

  RunningApplication next;
  ASSERT_TRUE(next.start({})) << next.output();
  EXPECT_TRUE(eventually([] { return windowNamed(QStringLiteral("Pictavo")); }, 60s)) << next.output();
  EXPECT_FALSE(windowNamed(guideTitle));
}

}  // namespace
}  // namespace pictavo
