// The setup guide of the built `Pictavo` on a fresh account, as a user goes through it: the keyboard through the
// steps, a click on a capture style, a real first capture with the shortcut, a restart half-way, and the end.
#include "app/recording_e2e_support.h"
#include "app/test_pictures.h"
#include "capture/delivery/quickpanel/quick_panel_geometry.h"
#include "capture/session/model/capture_options.h"
#include "capture/store/capture_store.h"
#include "foundation/settings/app_settings_keys.h"
#include "foundation/widgets/layout/view_tree.h"
#include "onboarding/onboarding_window.h"
#include "onboarding/onboarding_window_controller.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/kept_settings.h"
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

// Return once in the guide's window, as a user presses it once the window is up.
bool pressReturnInGuide() {
  QString window;
  if (!eventually([&] { return !(window = guideWindow()).isEmpty(); }, 30s)) return false;
  testsupport::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
  pressKeys(QStringLiteral("Return"));
  return true;
}

// Return in the guide's window until the guide reaches `step`: one press a step, the next once the guide has
// moved on.
bool returnUntil(OnboardingStep step) {
  while (!storedStep(step)) {
    const std::optional<OnboardingStep> before = storedStepNow();
    if (!pressReturnInGuide()) return false;
    if (!eventually([&] { return storedStepNow() != before; }, 30s)) return false;
  }
  return true;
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
  // The guide the application finished here would not show on a later test's first start.
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};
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
    ASSERT_TRUE(pressReturnInGuide()) << running.output();
    ASSERT_TRUE(eventually([] { return StoredSettings().settings.value(AppSettingsKeys::onboardingCompleted); }, 30s))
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

// A first run as the trial met it: the guide's try-it step, a capture there closed from its card (the panel slides
// out), two more, the quick overlay never hiding. The newest card's lower row answers the real pointer: each button shows as the pointer comes
// onto it, and Pin opens a pin of the capture's size.
TEST(OnboardingWmTest, AfterTheGuidesCapturesTheQuickPanelsLowerRowAnswersThePointer) {
  // The guide the application finished here would not show on a later test's first start.
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};
  TrayHost tray;
  ASSERT_TRUE(tray.process.waitForStarted(10'000));
  ASSERT_TRUE(tray.ready());
  AppSettings::shared().setShowQuickOverlay(true);
  AppSettings::shared().setOverlayAutoHide(0);
  // Another application's dark page, so the card's white buttons show against it.
  testing::OtherXClient viewer;
  QImage picture(700, 460, QImage::Format_RGB32);
  picture.fill(QColor(30, 50, 80));
  const xcb_window_t page = viewer.pictureWindow(QRect(40, 40, 700, 460), picture);
  viewer.setClassAndTitle(page, "Viewer", QStringLiteral("Page"));
  viewer.map(page);
  ASSERT_TRUE(eventually([&] { return viewer.framed(page); }));

  RunningApplication running;
  ASSERT_TRUE(running.start({})) << running.output();
  ASSERT_TRUE(eventually([] { return windowNamed(guideTitle); }, 60s)) << running.output();
  ASSERT_TRUE(returnUntil(OnboardingStep::tryCapture)) << running.output();
  // What stood when a card did not come: the picture is left beside the others, the rest goes to the log.
  const auto whatStands = [&] {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      viewer.screenArea(screen->geometry()).save(testing::picturePath(QStringLiteral("onboarding-no-card.png")));
    std::string said = std::string("keyboard taken: ") + (keyboardTaken() ? "yes" : "no") + "; captures stored: " +
                       std::to_string(testsupport::filesNamed(AppPaths::applicationSupport() / "Captures", "image.png").size()) +
                       "; its windows:";
    for (const ShownWindow& window : shownWindows(running.pid()))
      said += ' ' + std::to_string(window.frame.width()) + 'x' + std::to_string(window.frame.height()) + '+' +
              std::to_string(window.frame.x()) + '+' + std::to_string(window.frame.y());
    return said + '\n' + running.output();
  };
  const QSize area(300, 200);
  const QuickPanelMetrics metrics = QuickPanelMetrics::of(AppSettings::shared().overlaySize());
  for (int capture = 0; capture < 3; ++capture) {
    ASSERT_TRUE(pressShortcut(QStringLiteral("alt+z"))) << running.output();
    ASSERT_TRUE(eventually(keyboardTaken, 30s)) << running.output();
    const QPoint from(80 + 20 * capture, 90 + 20 * capture);
    drag(from, from + QPoint(area.width(), area.height()));
    if (keyboardTaken()) pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(eventually([] { return !keyboardTaken(); }, 20s)) << running.output();
    if (capture > 0) continue;
    // The first card closed with its own button: the panel slides out and goes. It slides in too, so the button
    // is aimed at once the panel rests at its place, as a user's eye waits for it.
    const OverlayCorner corner = AppSettings::shared().overlayCorner();
    const auto one = QuickPanelGeometry::frames({1, false, false, metrics, corner});
    const QRect rest(QuickPanelGeometry::windowOrigin(QGuiApplication::primaryScreen()->availableGeometry(), corner,
                                                      one.window),
                     one.window);
    std::optional<ShownWindow> shown;
    ASSERT_TRUE(eventually([&] { return (shown = windowWhere(running.pid(), [&](const QRect& r) { return r == rest; })).has_value(); }, 60s))
        << whatStands();
    const QRect card = one.preview.translated(shown->frame.topLeft());
    movePointer(card.center());
    const QRect close = QuickPanelGeometry::overlayButtons(card.size(), 60, 60).close.translated(card.topLeft());
    movePointer(close.center());
    click(close.center());
    ASSERT_TRUE(eventually([&] { return !windowWhere(running.pid(), [&](const QRect& r) { return r.size() == one.window; }); }, 20s))
        << running.output();
  }

  // The panel of two cards, where the same code lays it out.
  const auto frames = QuickPanelGeometry::frames({2, false, false, metrics, AppSettings::shared().overlayCorner()});
  std::optional<ShownWindow> panel;
  ASSERT_TRUE(eventually([&] { return (panel = windowWhere(running.pid(), [&](const QRect& r) { return r.size() == frames.window; })).has_value(); }, 60s))
      << whatStands();
  const QRect preview = frames.preview.translated(panel->frame.topLeft());
  const auto buttons = QuickPanelGeometry::overlayButtons(preview.size(), 60, 60);
  const std::pair<const char*, QRect> lower[] = {{"Pin", buttons.pin}, {"Text", buttons.recognize}};
  for (const auto& [name, frame] : lower) {
    const QRect shown = frame.translated(preview.topLeft());
    movePointer(QPoint(preview.center().x(), preview.top() + 20));
    movePointer(shown.center());
    // The button's face beside its symbol: white, three quarters opaque under the pointer, over the dark page.
    const QPoint face(shown.left() + 4, shown.center().y());
    EXPECT_TRUE(eventually([&] {
      const auto pixel = viewer.screenPixel(face);
      return pixel && qRed(*pixel) > 160 && qGreen(*pixel) > 160 && qBlue(*pixel) > 160;
    }, 10s)) << name << " shows no button under the pointer";
  }
  const auto before = shownWindows(running.pid());
  click(buttons.pin.translated(preview.topLeft()).center());
  std::optional<ShownWindow> pin;
  EXPECT_TRUE(eventually([&] {
    for (const ShownWindow& window : shownWindows(running.pid()))
      if (std::none_of(before.begin(), before.end(), [&](const ShownWindow& w) { return w.id == window.id; }) &&
          std::abs(window.frame.width() - area.width()) <= 2 && std::abs(window.frame.height() - area.height()) <= 2)
        pin = window;
    return pin.has_value();
  }, 20s)) << running.output();
  if (const QImage shot = viewer.screenArea(panel->frame); !shot.isNull()) {
    EXPECT_TRUE(shot.save(testing::picturePath(QStringLiteral("onboarding-quick-panel.png"))));
  }
}

}  // namespace
}  // namespace pictavo
