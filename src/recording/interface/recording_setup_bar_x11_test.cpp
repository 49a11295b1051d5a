// The setup bar's surface as the desktop composes it: blurred behind where a compositing manager runs, solid
// where none does.
#include "recording/interface/recording_setup_bar.h"

#include "app/test_pictures.h"
#include "capture/overlay/hud/recording_blur_view.h"
#include "foundation/settings/app_settings.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/other_x_client.h"
#include "platform/testing/compositing_manager.h"
#include "platform/x11/compositing_manager.h"
#include "recording/interface/coordinator/recording_session_chrome.h"
#include "recording/interface/pill/recording_countdown_view.h"
#include "recording/interface/recording_access.h"
#include "recording/interface/recording_selection_view.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

// The alpha of the plate behind the bar's surface as drawn over nothing, at its middle.
int plateAlpha(RecordingBlurView& plate) {
  QImage drawn(plate.size(), QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  QPainter painter(&drawn);
  plate.render(&painter, QPoint(), QRegion(), QWidget::RenderFlags());
  painter.end();
  return qAlpha(drawn.pixel(plate.width() / 2, plate.height() / 2));
}

TEST(RecordingSetupBarX11, TheBarIsBlurredBehindUnderACompositorAndSolidWithoutOne) {
  RecordingAccess::opensDevices() = false;
  std::optional<testing::CompositingManager> manager;
  for (const bool composited : {false, true}) {
    SCOPED_TRACE(composited ? "compositing manager" : "none");
    if (composited) {
      ASSERT_TRUE(manager.emplace().ready());
      ASSERT_TRUE(processEventsUntil([] { return x11::compositingManagerRuns() == true; }, 10s));
    }
    QWidget window;
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setGeometry(100, 100, 1000, 200);
    auto* bar = new RecordingSetupBar(RecordingOptions{}, true, {}, {}, &window);
    bar->move(40, 60);
    window.show();
    ASSERT_TRUE(processEventsUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 10s));
    auto* blur = bar->findChild<RecordingBlurView*>();
    ASSERT_TRUE(blur);
    EXPECT_EQ(blur->blursBehind(), composited);
    const auto asked = [&] { return x11::blurBehind(std::uint32_t(window.winId())); };
    if (composited) {
      ASSERT_TRUE(processEventsUntil([&] { return asked().has_value(); }, 5s));
      const QRect shape = asked()->boundingRect();
      const qreal scale = window.devicePixelRatioF();
      EXPECT_EQ(shape, QRect(bar->geometry().topLeft() * scale, bar->size() * scale));
      // Where a corner is rounded off nothing is blurred.
      EXPECT_FALSE(asked()->contains(shape.topLeft()));
      EXPECT_LT(plateAlpha(*blur), 255);
    } else {
      QCoreApplication::processEvents();  // a request would come on the next turn of the event loop
      EXPECT_FALSE(asked());
      EXPECT_EQ(plateAlpha(*blur), 255);
    }
  }
  manager.reset();
  RecordingAccess::opensDevices() = true;
}

// What a user sees on a composited desktop, from the screen's own pixels: the setup bar of an area selection and
// the countdown, translucent over a light and a dark window behind (build/test/recording-setup-area.png and
// recording-countdown-3.png).
TEST(RecordingSetupBarX11, PicturesOverALightAndADarkDesktopWithACompositor) {
  RecordingAccess::opensDevices() = false;
  testing::CompositingManager manager;
  ASSERT_TRUE(manager.ready());
  ASSERT_TRUE(processEventsUntil([] { return x11::compositingManagerRuns() == true; }, 10s));
  std::vector<QImage> bars, countdowns;
  for (const std::uint32_t desktop : {0xf2f2f2u, 0x1c1e22u}) {
    testing::OtherXClient other;
    const xcb_window_t behind = other.plainWindow(QRect(0, 0, 1280, 800), desktop, true);
    other.map(behind);

    QWidget overlay;
    overlay.setAttribute(Qt::WA_TranslucentBackground);
    overlay.setGeometry(0, 0, 1280, 800);
    RecordingOptions options;
    options.microphoneID = QStringLiteral("alsa_input.usb-mic");
    auto* view = new RecordingSelectionView(QRectF(0, 0, 1280, 800), 1, {}, options, false, 1, QRectF(), &overlay);
    view->setGeometry(overlay.rect());
    view->choose(RecordingSetupBar::Target::area);
    overlay.show();
    RecordingSetupBar* bar = view->setupBar();
    ASSERT_TRUE(processEventsUntil([&] { return bar->isVisible() && x11::blurBehind(std::uint32_t(overlay.winId())); },
                                   10s));
    ASSERT_TRUE(processEventsUntilAnimationsEnd(overlay));
    other.sync();
    const QRect barFrame = QRect(bar->mapTo(&overlay, QPoint(0, 0)), bar->size()).adjusted(-20, -20, 20, 20);
    bars.push_back(QGuiApplication::primaryScreen()->grabWindow(0, barFrame.x(), barFrame.y(), barFrame.width(),
                                                                 barFrame.height()).toImage());
    overlay.hide();

    RecordingSessionChrome chrome(AppSettings::shared());
    chrome.showCountdown(QRectF(340, 160, 600, 480), 3, {}, {});
    RecordingCountdownView* countdown = chrome.countdownView();
    ASSERT_TRUE(countdown);
    ASSERT_TRUE(processEventsUntil([&] { return countdown->isVisible(); }, 10s));
    ASSERT_TRUE(processEventsUntilAnimationsEnd(*countdown->window()));
    const QRect card = countdown->window()->frameGeometry();
    countdowns.push_back(
        QGuiApplication::primaryScreen()->grabWindow(0, card.x(), card.y(), card.width(), card.height()).toImage());
    chrome.hideCountdown(false);
  }
  ASSERT_TRUE(testing::stacked(bars).save(testing::picturePath(QStringLiteral("recording-setup-area.png"))));
  ASSERT_TRUE(testing::sideBySide(countdowns).save(testing::picturePath(QStringLiteral("recording-countdown-3.png"))));
  RecordingAccess::opensDevices() = true;
}

}  // namespace
}  // namespace pictavo
