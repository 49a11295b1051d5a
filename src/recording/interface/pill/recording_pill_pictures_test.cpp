// Pictures of the countdown, the control pill and the finishing card for people to look at:
// build/test/recording-<view>-<state>.png, each over a desktop-like background.
#include "app/test_pictures.h"
#include "capture/session/keyboard_grab.h"
#include "foundation/widgets/layout/accessibility_audit.h"
#include "platform/testing/event_loop.h"
#include "recording/interface/pill/recording_control_pill.h"
#include "recording/interface/pill/recording_countdown_view.h"
#include "recording/interface/pill/recording_finishing_view.h"
#include "recording/interface/pill/recording_hud_card.h"
#include "recording/interface/pill/recording_pill_button.h"

#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

void savePicture(QWidget* view, const QString& name) {
  view->show();
  // Pulses and spins settle into a frame; nothing is appearing.
  processEventsUntil([] { return false; }, std::chrono::milliseconds(400));
  EXPECT_EQ(accessibilityProblems(view).join(u'\n').toStdString(), "") << name.toStdString();
  QImage shot(view->size() + QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&shot);
  QLinearGradient sky(0, 0, shot.width(), shot.height());
  sky.setColorAt(0, QColor(70, 110, 160));
  sky.setColorAt(1, QColor(225, 215, 200));
  painter.fillRect(shot.rect(), sky);
  view->render(&painter, QPoint(20, 20), QRegion(), QWidget::DrawChildren);
  painter.end();
  const QString path = testing::picturePath(QStringLiteral("recording-%1.png").arg(name));
  ASSERT_TRUE(shot.save(path)) << path.toStdString();
}

RecordingOptions pictureOptions(RecordingFormat format) {
  RecordingOptions options;
  options.format = format;
  options.framesPerSecond = 60;
  options.microphoneID = QStringLiteral("alsa_input.usb-mic");
  return options;
}

TEST(RecordingPillPictures, Countdown) {
  KeyboardGrab keyboard{KeyboardGrab::Backend{}};
  RecordingCountdownView view(3, nullptr, &keyboard);
  savePicture(&view, QStringLiteral("countdown-3-solid"));
}

TEST(RecordingPillPictures, PillInEachState) {
  ManualMainTimers timers;
  MainTimers::setShared(&timers);
  {
    RecordingControlPill pill(pictureOptions(RecordingFormat::video), QStringLiteral("Ctrl+Shift+5"));
    pill.update(RecordingControlPill::Phase::recording, 65, 0.6f);
    savePicture(&pill, QStringLiteral("pill-recording"));
    pill.setShowsNote(true);
    savePicture(&pill, QStringLiteral("pill-with-note"));
    pill.setShowsNote(false);
    processEventsUntil([&] { return pill.noteCard()->isHidden(); }, std::chrono::seconds(1));
    pill.update(RecordingControlPill::Phase::paused, 3723, 0);
    savePicture(&pill, QStringLiteral("pill-paused"));
    pill.update(RecordingControlPill::Phase::starting, 0, 0);
    savePicture(&pill, QStringLiteral("pill-starting"));
  }
  {
    RecordingControlPill pill(pictureOptions(RecordingFormat::gif), std::nullopt);
    pill.update(RecordingControlPill::Phase::recording, 26.4, 0);
    savePicture(&pill, QStringLiteral("pill-gif-near-limit"));
  }
  MainTimers::setShared(nullptr);
}

TEST(RecordingPillPictures, FinishingCard) {
  RecordingFinishingView view;
  savePicture(&view, QStringLiteral("finishing-saving"));
  view.setProgress(0.25);
  savePicture(&view, QStringLiteral("finishing-gif"));
}

}  // namespace
}  // namespace pictavo
