// The recording chrome on a real X display, most without a compositing manager: shaped windows over another
// program's window, as the user sees them (build/test/recording-frame-*.png, recording-clickring-*.png,
// recording-keystrokes-*.png).
#include "app/test_pictures.h"
#include "foundation/widgets/timing/main_timers.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/other_x_client.h"
#include "platform/testing/compositing_manager.h"
#include "platform/x11/compositing_manager.h"
#include "recording/interface/chrome/recording_chrome_window.h"
#include "recording/interface/chrome/recording_click_rings.h"
#include "recording/interface/chrome/recording_frame_window.h"
#include "recording/interface/chrome/recording_keystroke_hud.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

constexpr std::uint32_t chromeBackdrop = 0x3C6E9A;  // another program's window under the chrome

QImage chromeScreenShot() {
  processEventsUntil([] { return false; }, std::chrono::milliseconds(150));
  // Outside a running event loop, widgets let go of with deleteLater (the cross-fade's snapshots) stay on
  // screen until deferred deletions are sent by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

void saveChromePicture(const QImage& shot, const QRect& crop, const QString& name) {
  const QString path = testing::picturePath(QStringLiteral("recording-%1.png").arg(name));
  ASSERT_TRUE(shot.copy(crop).save(path)) << path.toStdString();
}

bool chromeIsRedder(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 140 && qBlue(pixel) < 140; }
bool chromeIsYellow(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) > 150 && qBlue(pixel) < 100; }
bool chromeIsOrange(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) > 150 && qBlue(pixel) < 160; }

class RecordingChromeX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    backdrop = other.plainWindow(QRect(0, 0, 1280, 800), chromeBackdrop, true);
    other.map(backdrop);
  }
  testing::OtherXClient other;
  std::uint32_t backdrop = 0;
};

TEST_F(RecordingChromeX11, FrameIsADashedBandThatLeavesTheAreaVisible) {
  const double height = QGuiApplication::primaryScreen()->geometry().height();
  // The area (200, 150, 600, 400) in Qt's coordinates, in model points.
  const QRectF area(200, height - 150 - 400, 600, 400);
  RecordingFrameWindow frame(area, RecordingFrameWindow::screenFrames());
  frame.orderFront();
  QImage shot = chromeScreenShot();
  const QRect crop(150, 100, 700, 500);
  saveChromePicture(shot, crop, QStringLiteral("frame-recording"));
  EXPECT_EQ(shot.pixel(500, 350) & 0xFFFFFF, chromeBackdrop);  // inside: the program beneath, not black
  int red = 0;
  for (int x = 200; x < 800; ++x) red += chromeIsRedder(shot.pixel(x, 150 - 3 + 2)) ? 1 : 0;
  EXPECT_GT(red, 200);  // dashes of 7 in every 12 along the top edge
  EXPECT_LT(red, 500);

  frame.setPaused(true);
  shot = chromeScreenShot();
  saveChromePicture(shot, crop, QStringLiteral("frame-paused"));
  int orange = 0;
  for (int x = 200; x < 800; ++x) orange += chromeIsOrange(shot.pixel(x, 150 - 3 + 2)) ? 1 : 0;
  EXPECT_GT(orange, 200);
  EXPECT_NE(frame.windowNumber(), 0u);
}

// The ring's middle: its translucent fill over the program beneath where a compositing manager shows it, else
// the program beneath as it is (a window without one cannot be translucent, so it is cut to its band).
TEST_F(RecordingChromeX11, ClickRingShowsItsFillOnlyWhereACompositingManagerRuns) {
  const double height = QGuiApplication::primaryScreen()->geometry().height();
  std::optional<testing::CompositingManager> manager;
  for (const bool composited : {false, true}) {
    SCOPED_TRACE(composited ? "compositing manager" : "none");
    if (composited) {
      ASSERT_TRUE(manager.emplace().ready());
      ASSERT_TRUE(processEventsUntil([] { return x11::compositingManagerRuns() == true; }, std::chrono::seconds(10)));
    }
    RecordingClickRings rings(RecordingClickRings::colorFor("#FFC400"));
    rings.show(QPointF(400, height - 300));
    // Read while the ring shows (it goes half a second after the click), once the desktop has drawn it.
    const QRect around(400 - 48, 300 - 48, 96, 96);
    QImage shot;
    const auto drawn = [&] {
      shot = other.screenArea(around);
      if (shot.isNull() || (shot.pixel(48 - 31, 48 - 31) & 0xFFFFFF) != chromeBackdrop) return false;
      for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
          if (chromeIsYellow(shot.pixel(x, y))) return true;
      return false;
    };
    ASSERT_TRUE(processEventsUntil(drawn, std::chrono::milliseconds(450)))
        << "no ring on the program beneath (a black square around it, or none at all)";
    saveChromePicture(shot, shot.rect(),
                      composited ? QStringLiteral("clickring-composited") : QStringLiteral("clickring-recording"));
    const QRgb middle = shot.pixel(48, 48);
    if (composited) {
      // Yellow at 18 % over the blue beneath, fading: redder and less blue than the program, far from yellow.
      EXPECT_GT(qRed(middle), qRed(chromeBackdrop) + 8);
      EXPECT_LT(qBlue(middle), qBlue(chromeBackdrop) - 8);
      EXPECT_LT(qRed(middle), 160);
    } else {
      EXPECT_EQ(middle & 0xFFFFFF, chromeBackdrop);
    }
    rings.removeAll();
  }
  manager.reset();
  ASSERT_TRUE(processEventsUntil([] { return x11::compositingManagerRuns() == false; }, std::chrono::seconds(10)));
}

TEST_F(RecordingChromeX11, KeystrokeCardShowsOverTheProgramBeneath) {
  const double height = QGuiApplication::primaryScreen()->geometry().height();
  const QRectF area(100, height - 700, 1000, 600);
  RecordingKeystrokeHUD hud(area);
  hud.position(area);
  for (const char* key : {"H", "E", "L", "L", "O"}) hud.show(QString::fromLatin1(key), true);
  const QImage shot = chromeScreenShot();
  const QRect window = hud.window()->geometry();
  saveChromePicture(shot, window.adjusted(-20, -20, 20, 20), QStringLiteral("keystrokes-typing"));
  const QPoint cardCentre = window.topLeft() + hud.cardRect().center().toPoint();
  EXPECT_NE(shot.pixel(window.x() + int(hud.cardRect().x()) + 6, cardCentre.y()) & 0xFFFFFF, chromeBackdrop);
  EXPECT_EQ(shot.pixel(window.x() + 2, window.y() + 2) & 0xFFFFFF, chromeBackdrop);  // around it: not black
  hud.show(QStringLiteral("Ctrl+Shift+4"), false);
  saveChromePicture(chromeScreenShot(), window.adjusted(-20, -20, 20, 20), QStringLiteral("keystrokes-combination"));
}

}  // namespace
}  // namespace pictavo
