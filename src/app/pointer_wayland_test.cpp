// The pointer in pictures on a Wayland desktop that draws it itself into every frame (sway headless, as any
// sway without a cursor plane): with "Show the pointer in captures" off a full-screen picture and Pick Color
// see the desktop under the arrow, with it on the arrow is in the picture, and the user's arrow comes back.
// Pick Color opens at an arrow that rests where it was before the overlay came, also after the arrow crossed
// only the desktop since the last pick; so does the area overlay's loupe, also after a click at rest, and an area
// with the pointer shown holds the arrow there.
#include "app/built_application.h"
#include "app/shortcut_command.h"
#include "app/test_pictures.h"
#include "foundation/settings/app_settings.h"
#include "imagelib/bridge/image_compression.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/removed_paths.h"
#include "platform/testing/virtual_pointer.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace pictavo {
namespace {

using testsupport::eventually;
using testsupport::RunningApplication;
using testsupport::runTool;
using testsupport::ToolRun;
using testsupport::waylandScreen;
using testsupport::waylandWallpaper;
using testsupport::wtypePresses;

// Pixels of `picture` that differ from the wallpaper within the arrow's reach of `tip` (a 64-pixel square).
int pointerPixels(const QImage& picture, const QImage& wallpaper, QPoint tip) {
  const QImage shown = picture.convertToFormat(QImage::Format_RGB32);
  int differing = 0;
  const QRect reach = QRect(tip - QPoint(8, 8), QSize(64, 64)) & shown.rect();
  for (int y = reach.top(); y <= reach.bottom(); ++y)
    for (int x = reach.left(); x <= reach.right(); ++x) differing += shown.pixel(x, y) != wallpaper.pixel(x, y);
  return differing;
}

// Pixels anywhere but near `tip` that differ from the wallpaper.
int otherPixels(const QImage& picture, const QImage& wallpaper, QPoint tip) {
  const QImage shown = picture.convertToFormat(QImage::Format_RGB32);
  const QRect reach(tip - QPoint(8, 8), QSize(64, 64));
  int differing = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      differing += !reach.contains(x, y) && shown.pixel(x, y) != wallpaper.pixel(x, y);
  return differing;
}

QImage copiedPicture() {
  QImage copied;
  eventually([&] {
    const ToolRun paste =
        runTool(QStringLiteral("wl-paste"), {QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("image/png")});
    return paste.ok && copied.loadFromData(paste.output, "PNG");
  }, std::chrono::seconds(20));
  return copied;
}

// Waits for Pick Color's overlay to stand over the frozen desktop with its hint bar or loupe, as the user sees it
// ready, and clicks once without a move.
void clickTheRestingArrow(RunningApplication& running, testing::VirtualPointer& pointer, const QString& picture) {
  QImage now;
  const bool shown = testsupport::waylandPickShown(running, &now);
  if (!now.isNull()) {
    EXPECT_TRUE(now.save(testing::picturePath(picture)));
  }
  ASSERT_TRUE(shown) << "the overlay shows no hint bar or loupe\n" << running.output();
  ASSERT_TRUE(pointer.press());
  ASSERT_TRUE(pointer.release());
}

// Whether `area` of `screen` holds the loupe's dark body, which no colour of the desktop, dimmed or not, comes near.
bool loupeBodyIn(const QImage& screen, const QRect& area) {
  const QRect inside = area & screen.rect();
  int dark = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QRgb pixel = screen.pixel(x, y);
      dark += qRed(pixel) < 50 && qGreen(pixel) < 50 && qBlue(pixel) < 60;
    }
  return dark > 3000;
}

// Whether the loupe stands beside `tip` on `screen`: right of it, above or below, clear of the mode bar at the top
// and the hint bar at the foot, whose dark bodies would pass for it before the overlay knows where the arrow is.
bool loupeBeside(const QImage& screen, QPoint tip) {
  const QRect betweenBars(0, 70, screen.width(), screen.height() - 140);
  return loupeBodyIn(screen, QRect(tip.x() + 10, tip.y() - 300, 200, 600) & betweenBars);
}

class PointerWaylandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application_ = testsupport::builtApplication();
    ASSERT_FALSE(application_.isEmpty()) << "the Pictavo executable is not built";
    AppSettings& settings = AppSettings::shared();
    settings.setShowQuickOverlay(false);
    settings.setCopyAfterCapture(true);
    settings.setColorFormat(0);
    CompressionSettings::setCompressImages(settings, false);
    wallpaper_ = waylandWallpaper();
    ASSERT_FALSE(wallpaper_.isNull());
    // The middle of the green quarter.
    tip_ = QPoint(wallpaper_.width() * 3 / 4, wallpaper_.height() / 4);
    std::string error;
    pointer_ = testing::VirtualPointer::attach(wallpaper_.width(), wallpaper_.height(), &error);
    ASSERT_TRUE(pointer_) << error;
    ASSERT_TRUE(pointer_->moveTo(tip_.x(), tip_.y()));
    // Nothing in the way: the clipboard holds no earlier picture.
    runTool(QStringLiteral("wl-copy"), {QStringLiteral("--clear")});
  }

  // Starts the application with its main window open and focused over the whole output (an X11 window of
  // its own holds the keys, as sway's XWayland wants for the clipboard), and waits until the screen holds
  // still; `shown_` is then what the user sees, the arrow over the window.
  void startApplication() {
    AppSettings::shared().setOnboardingCompleted(true);
    testsupport::forgetShownShortcutNotice(AppSettings::shared().defaults());
    ASSERT_TRUE(running_.start({})) << running_.output();
    const auto output = [&] { return running_.output(); };
    ASSERT_TRUE(testsupport::closeShortcutNotice()) << output();
    ASSERT_TRUE(eventually([&] {
      const ToolRun tree = runTool(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
      return tree.ok && tree.output.contains("\"focused\": true") && tree.output.contains("\"class\": \"Pictavo\"") &&
             !tree.output.contains("Add Pictavo");
    })) << output();
    QImage previous;
    ASSERT_TRUE(eventually([&] {
      QImage now = waylandScreen();
      const bool still = !now.isNull() && now == previous && otherPixels(now, wallpaper_, tip_) > 10000;
      previous = std::move(now);
      return still;
    }, std::chrono::seconds(20))) << "the main window does not settle\n" << output();
    shown_ = previous;
  }

  // Starts with the guide done and without the "Add Pictavo" window, over none of the application's windows.
  void startOverTheDesktop(bool showsCursor = false) {
    AppSettings::shared().setShowCursor(showsCursor);
    AppSettings::shared().setOnboardingCompleted(true);
    testsupport::forgetShownShortcutNotice(AppSettings::shared().defaults());
    ASSERT_TRUE(running_.start()) << running_.output();
    ASSERT_TRUE(testsupport::closeShortcutNotice()) << running_.output();
  }

  // Picks a colour with a click of the arrow where it rests; the click ends the pick, which takes the loupe away.
  void pickAtTheRestingArrow(const QString& picture) {
    ASSERT_NO_FATAL_FAILURE(press(AppAction::pickColor));
    ASSERT_NO_FATAL_FAILURE(clickTheRestingArrow(running_, *pointer_, picture));
    ASSERT_TRUE(eventually([&] {
      const QImage now = waylandScreen();
      return !now.isNull() && otherPixels(now, wallpaper_, tip_) == 0;
    }, std::chrono::seconds(20))) << "the click did not end the pick\n" << running_.output();
  }

  // Binds the action's own key in sway, as the user does with the line the application shows, and presses it.
  void press(AppAction action) {
    const std::optional<KeyCombo> keys = defaultShortcut(action);
    ASSERT_TRUE(keys);
    const std::optional<QString> line = ShortcutCommand::bindsym(*keys, action, application_);
    ASSERT_TRUE(line);
    ASSERT_TRUE(runTool(QStringLiteral("swaymsg"), {*line}).ok);
    ASSERT_TRUE(runTool(QStringLiteral("wtype"), wtypePresses(line->section(u' ', 1, 1))).ok);
  }

  // What this test and its launches set (the shortcut notice shown once), given back for the next test.
  testing::KeptSettings keptSettings_{AppSettings::shared().defaults()};
  QString application_;
  QImage wallpaper_;
  QPoint tip_;
  std::unique_ptr<testing::VirtualPointer> pointer_;
  QImage shown_;
  // The history starts empty for this test and loses what it filed, once its application has ended.
  const testing::RemovedPaths ownHistory_{{AppPaths::applicationSupport() / "Captures"}};
  RunningApplication running_;
};

TEST_F(PointerWaylandTest, AFullScreenPictureLeavesTheArrowOutWhenThePointerIsOff) {
  AppSettings::shared().setShowCursor(false);
  ASSERT_NO_FATAL_FAILURE(startApplication());
  ASSERT_NO_FATAL_FAILURE(press(AppAction::captureFullscreen));

  const QImage copied = copiedPicture();
  ASSERT_FALSE(copied.isNull()) << "nothing was copied\n" << running_.output();
  ASSERT_EQ(copied.size(), wallpaper_.size());
  ASSERT_TRUE(copied.save(testing::picturePath(QStringLiteral("pointer-off-wayland.png"))));
  EXPECT_EQ(pointerPixels(copied, wallpaper_, tip_), 0) << "the arrow is in the picture";
  EXPECT_EQ(otherPixels(copied, wallpaper_, tip_), 0);
  // The arrow stands again as before, over the window as it was, once the picture is taken, without a move.
  const QRect reach(tip_ - QPoint(8, 8), QSize(64, 64));
  EXPECT_TRUE(eventually([&] { return waylandScreen().copy(reach) == shown_.copy(reach); }, std::chrono::seconds(10)))
      << "the arrow did not come back\n" << running_.output();
}

TEST_F(PointerWaylandTest, AFullScreenPictureHoldsTheArrowWhenThePointerIsOn) {
  AppSettings::shared().setShowCursor(true);
  ASSERT_NO_FATAL_FAILURE(startApplication());
  ASSERT_NO_FATAL_FAILURE(press(AppAction::captureFullscreen));

  const QImage copied = copiedPicture();
  ASSERT_FALSE(copied.isNull()) << "nothing was copied\n" << running_.output();
  ASSERT_EQ(copied.size(), wallpaper_.size());
  EXPECT_GT(pointerPixels(copied, wallpaper_, tip_), 20) << "no arrow in the picture";
  EXPECT_EQ(otherPixels(copied, wallpaper_, tip_), 0);
}

TEST_F(PointerWaylandTest, PickColorCopiesTheColourUnderTheArrow) {
  AppSettings::shared().setShowCursor(false);
  ASSERT_NO_FATAL_FAILURE(startApplication());
  ASSERT_NO_FATAL_FAILURE(press(AppAction::pickColor));
  // The overlay stands on the screen, its loupe beside the arrow, before the user moves.
  ASSERT_TRUE(testsupport::waylandPickShown(running_)) << "no overlay stands\n" << running_.output();
  // The user brings the arrow onto the colour, through the overlay that now stands under it, and clicks.
  ASSERT_TRUE(pointer_->moveTo(tip_.x() - 20, tip_.y() + 20));
  ASSERT_TRUE(pointer_->moveTo(tip_.x(), tip_.y()));
  ASSERT_TRUE(pointer_->press());
  ASSERT_TRUE(pointer_->release());

  const QString text = testsupport::waylandPastedColour();
  EXPECT_FALSE(text.isEmpty()) << "nothing was copied\n" << running_.output();
  EXPECT_EQ(text.toStdString(), "#28A03C");
}


// The arrow has rested since before the application started, over none of its windows: the click ends the
// pick, which takes the loupe away.
TEST_F(PointerWaylandTest, PickColorOpensAtAnArrowRestingSinceBeforeTheStart) {
  ASSERT_NO_FATAL_FAILURE(startOverTheDesktop());
  ASSERT_NO_FATAL_FAILURE(pickAtTheRestingArrow(QStringLiteral("pick-color-resting-since-start-wayland.png")));
  // Asking sway for the pointer left the seat its keyboard and pointer.
  const ToolRun seats = runTool(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_seats")});
  EXPECT_TRUE(seats.output.contains("virtual_keyboard") && seats.output.contains("virtual_pointer"))
      << seats.output.toStdString();
}

// The arrow rests over the main window, which steps off the screen for the picture and leaves the arrow over
// the overlay that comes in its place: the click copies the colour beneath.
TEST_F(PointerWaylandTest, PickColorOverTheMainWindowCopiesAtAClickWithoutAMove) {
  AppSettings::shared().setShowCursor(false);
  ASSERT_NO_FATAL_FAILURE(startApplication());
  ASSERT_NO_FATAL_FAILURE(press(AppAction::pickColor));
  ASSERT_NO_FATAL_FAILURE(clickTheRestingArrow(running_, *pointer_,
                                               QStringLiteral("pick-color-resting-over-window-wayland.png")));
  const QString text = testsupport::waylandPastedColour();
  EXPECT_FALSE(text.isEmpty()) << "nothing was copied\n" << running_.output();
  EXPECT_EQ(text.toStdString(), "#28A03C");
}

// The arrow moved over the desktop alone since the last pick, where XWayland does not follow it: the second
// pick's loupe comes beside the arrow, never first where the last one was.
TEST_F(PointerWaylandTest, PickColorAgainOpensWhereTheArrowNowRestsNotWhereItWas) {
  ASSERT_NO_FATAL_FAILURE(startOverTheDesktop());
  ASSERT_NO_FATAL_FAILURE(pickAtTheRestingArrow(QStringLiteral("pick-color-first-wayland.png")));

  // The middle of the red quarter, across the desktop.
  const QPoint now(wallpaper_.width() / 4, wallpaper_.height() / 4);
  ASSERT_TRUE(pointer_->moveTo(now.x() + 30, now.y() - 30));
  ASSERT_TRUE(pointer_->moveTo(now.x(), now.y()));
  ASSERT_NO_FATAL_FAILURE(press(AppAction::pickColor));
  // The loupe beside `tip`: right of it, above or below.
  const auto loupeIn = [](const QImage& screen, QPoint tip) {
    return loupeBodyIn(screen, QRect(tip.x() + 10, tip.y() - 300, 200, 600));
  };
  QImage screen, stale;
  ASSERT_TRUE(eventually([&] {
    screen = waylandScreen();
    if (screen.isNull()) return false;
    if (stale.isNull() && loupeIn(screen, tip_)) stale = screen;
    return loupeIn(screen, now);
  }, std::chrono::seconds(20))) << "no loupe beside the arrow\n" << running_.output();
  ASSERT_TRUE(screen.save(testing::picturePath(QStringLiteral("pick-color-again-wayland.png"))));
  EXPECT_TRUE(stale.isNull()) << "the loupe stood where the arrow was before";
  if (!stale.isNull()) {
    EXPECT_TRUE(stale.save(testing::picturePath(QStringLiteral("pick-color-stale-wayland.png"))));
  }
}

// The arrow rests where it was at the last overlay, where XWayland last saw it too: each new area overlay shows
// its loupe beside the arrow without a move, not only the first.
TEST_F(PointerWaylandTest, TheAreaOverlaysLoupeStandsBesideAnArrowThatRestsAtEachOpening) {
  ASSERT_NO_FATAL_FAILURE(startOverTheDesktop());
  const std::optional<QString> line =
      ShortcutCommand::bindsym(*defaultShortcut(AppAction::captureArea), AppAction::captureArea, application_);
  ASSERT_TRUE(line);
  ASSERT_TRUE(runTool(QStringLiteral("swaymsg"), {*line}).ok);
  // The loupe right of the arrow, clear of the mode bar above and the hint bar below.
  const auto loupeBeside = [&](const QImage& screen) {
    return loupeBodyIn(screen, QRect(tip_.x() + 10, tip_.y() + 10, 200, 300));
  };
  for (int opening = 1; opening <= 2; ++opening) {
    SCOPED_TRACE(opening);
    ASSERT_TRUE(runTool(QStringLiteral("wtype"), wtypePresses(line->section(u' ', 1, 1))).ok);
    // This opening's overlay has painted the frozen desktop.
    ASSERT_TRUE(eventually([&] {
      const std::string said = running_.output();
      int painted = 0;
      for (std::size_t at = said.find("draw.frozen"); at != std::string::npos; at = said.find("draw.frozen", at + 1))
        ++painted;
      return painted >= opening;
    }, std::chrono::seconds(20))) << running_.output();
    QImage screen;
    const bool shown = eventually([&] {
      screen = waylandScreen();
      return !screen.isNull() && loupeBeside(screen);
    }, std::chrono::seconds(10));
    if (!screen.isNull()) {
      EXPECT_TRUE(screen.save(testing::picturePath(QStringLiteral("area-loupe-at-rest-%1-wayland.png").arg(opening))));
    }
    ASSERT_TRUE(shown) << "no loupe beside the resting arrow\n" << running_.output();
    ASSERT_TRUE(runTool(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Escape")}).ok);
    ASSERT_TRUE(eventually([&] {
      const QImage now = waylandScreen();
      return !now.isNull() && otherPixels(now, wallpaper_, tip_) == 0;
    }, std::chrono::seconds(20))) << "Escape did not end the overlay\n" << running_.output();
  }
}

// The arrow crossed only the desktop since the last pick, and the user clicks where it rests as soon as the area
// overlay is drawn, before the overlay may have learned the arrow's place: the loupe comes beside the arrow and
// never stands where XWayland saw the arrow last.
TEST_F(PointerWaylandTest, TheAreaOverlaysLoupeStaysBesideTheArrowAfterAClickAtRest) {
  ASSERT_NO_FATAL_FAILURE(startOverTheDesktop());
  ASSERT_NO_FATAL_FAILURE(pickAtTheRestingArrow(QStringLiteral("area-click-at-rest-pick-wayland.png")));
  const std::optional<QString> line =
      ShortcutCommand::bindsym(*defaultShortcut(AppAction::captureArea), AppAction::captureArea, application_);
  ASSERT_TRUE(line);
  ASSERT_TRUE(runTool(QStringLiteral("swaymsg"), {*line}).ok);
  // The middle of the blue quarter, across the desktop from the pick.
  const QPoint rest(wallpaper_.width() / 4, wallpaper_.height() * 3 / 4);
  ASSERT_TRUE(pointer_->moveTo(rest.x() + 30, rest.y() - 30));
  ASSERT_TRUE(pointer_->moveTo(rest.x(), rest.y()));
  const auto painted = [&] {
    const std::string said = running_.output();
    int count = 0;
    for (std::size_t at = said.find("draw.frozen"); at != std::string::npos; at = said.find("draw.frozen", at + 1)) ++count;
    return count;
  };
  const int before = painted();
  ASSERT_TRUE(runTool(QStringLiteral("wtype"), wtypePresses(line->section(u' ', 1, 1))).ok);
  ASSERT_TRUE(eventually([&] { return painted() > before; }, std::chrono::seconds(20))) << running_.output();
  ASSERT_TRUE(pointer_->press());
  ASSERT_TRUE(pointer_->release());
  // The loupe beside the arrow, or beside where XWayland saw it last.
  QImage screen, stale;
  const bool beside = eventually([&] {
    screen = waylandScreen();
    if (screen.isNull()) return false;
    if (stale.isNull() && loupeBeside(screen, tip_)) stale = screen;
    return loupeBeside(screen, rest);
  }, std::chrono::seconds(20));
  if (!screen.isNull()) {
    EXPECT_TRUE(screen.save(testing::picturePath(QStringLiteral("area-click-at-rest-wayland.png"))));
  }
  EXPECT_TRUE(beside) << "no loupe beside the arrow\n" << running_.output();
  EXPECT_TRUE(stale.isNull()) << "the loupe stood where XWayland saw the arrow last";
  if (!stale.isNull()) {
    EXPECT_TRUE(stale.save(testing::picturePath(QStringLiteral("area-click-at-rest-stale-wayland.png"))));
  }
  // Still beside it a moment on: nothing took it back to the stale place.
  EXPECT_TRUE(loupeBeside(waylandScreen(), rest));
}

// XWayland last saw the arrow where the last pick ended, then where the last area's drag ended, and the arrow has
// crossed only the desktop since. With "Show the pointer in captures" on, an area copied from the overlay holds
// the arrow where it rested when the overlay came, in another quarter and in the same one.
TEST_F(PointerWaylandTest, AnAreaWithThePointerShownHoldsTheArrowWhereItRestsNotWhereXWaylandLastSawIt) {
  ASSERT_NO_FATAL_FAILURE(startOverTheDesktop(true));
  ASSERT_NO_FATAL_FAILURE(pickAtTheRestingArrow(QStringLiteral("pointer-area-pick-wayland.png")));
  const std::optional<QString> line =
      ShortcutCommand::bindsym(*defaultShortcut(AppAction::captureArea), AppAction::captureArea, application_);
  ASSERT_TRUE(line);
  ASSERT_TRUE(runTool(QStringLiteral("swaymsg"), {*line}).ok);
  const QSize size = wallpaper_.size();
  // An area over the top half less a margin, dragged from its top-left corner to its bottom-right one.
  const QRect area(8, 8, size.width() - 16, size.height() / 2);
  const QPoint rests[] = {QPoint(size.width() / 4, size.height() / 4), QPoint(size.width() * 3 / 4 + 60, size.height() / 3)};
  QPoint seen = tip_;
  for (const QPoint rest : rests) {
    SCOPED_TRACE(rest.x());
    ASSERT_TRUE(pointer_->moveTo(rest.x() + 30, rest.y() - 30));
    ASSERT_TRUE(pointer_->moveTo(rest.x(), rest.y()));
    // Before the session: a change of the clipboard while it runs would have its copy refused as stale.
    runTool(QStringLiteral("wl-copy"), {QStringLiteral("--clear")});
    ASSERT_TRUE(runTool(QStringLiteral("wtype"), wtypePresses(line->section(u' ', 1, 1))).ok);
    // The overlay stands with its loupe beside the resting arrow: it has learned where the arrow is.
    ASSERT_TRUE(eventually([&] {
      const QImage now = waylandScreen();
      return !now.isNull() && loupeBeside(now, rest);
    }, std::chrono::seconds(20))) << "no loupe beside the arrow\n" << running_.output();
    ASSERT_TRUE(pointer_->drag(area.left(), area.top(), area.right() + 1, area.bottom() + 1));
    ASSERT_TRUE(runTool(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Return")}).ok);
    const QImage copied = copiedPicture();
    ASSERT_FALSE(copied.isNull()) << "nothing was copied\n" << running_.output();
    EXPECT_TRUE(copied.save(testing::picturePath(QStringLiteral("pointer-area-%1-wayland.png").arg(rest.x()))));
    ASSERT_LE(std::abs(copied.width() - area.width()), 1);
    const QImage desktop = wallpaper_.copy(QRect(area.topLeft(), copied.size()));
    EXPECT_GT(pointerPixels(copied, desktop, rest - area.topLeft()), 20) << "no arrow where it rests";
    EXPECT_EQ(pointerPixels(copied, desktop, seen - area.topLeft()), 0) << "an arrow where XWayland saw it last";
    seen = area.bottomRight();
  }
}

}  // namespace
}  // namespace pictavo
