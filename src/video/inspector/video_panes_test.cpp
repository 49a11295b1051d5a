// The Mask, Zoom, Speed and Sound panes driven as the editor drives them: updates in, callbacks out.
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/widgets/buttons/switch_control.h"
#include "foundation/widgets/label/label.h"
#include "video/inspector/inspector_test_support.h"
#include "video/inspector/video_area_pad.h"
#include "video/inspector/video_focus_pad.h"
#include "video/inspector/video_mask_pane.h"
#include "video/inspector/video_slider_row.h"
#include "video/inspector/video_sound_pane.h"
#include "video/inspector/video_speed_pane.h"
#include "video/inspector/video_zoom_pane.h"
#include "video/timeline/timeline_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pictavo {
namespace {

using inspectortest::laidOutProblems;
using inspectortest::shown;

VideoMask mask(VideoMask::Kind kind, double start = 3.5, double end = 6.5) {
  VideoMask made = VideoMask::make(start, end, {0.35, 0.4, 0.3, 0.2}, kind, 0.6);
  return made;
}

TEST(VideoMaskPane, ShowsTheSelectedMaskOrTheExplanation) {
  VideoMaskPane pane;
  EXPECT_EQ(laidOutProblems(pane), "");
  EXPECT_TRUE(shown(pane.emptyNote(), pane));
  EXPECT_FALSE(pane.removeAllButton()->isEnabled());
  pane.update(std::nullopt, 2, QImage(), {16, 9});
  EXPECT_TRUE(pane.removeAllButton()->isEnabled());
  for (QWidget* view : pane.selectedViews()) EXPECT_FALSE(shown(view, pane));

  int reports = 0;
  pane.onAmount = [&](double, bool) { ++reports; };
  pane.onArea = [&](QRectF, bool) { ++reports; };
  pane.onKind = [&](VideoMask::Kind) { ++reports; };
  pane.update(mask(VideoMask::Kind::highlight), 2, QImage(), {1920, 1080});
  EXPECT_EQ(laidOutProblems(pane), "");
  EXPECT_FALSE(shown(pane.emptyNote(), pane));
  EXPECT_EQ(pane.range()->text(), "00:03.5 – 00:06.5");
  EXPECT_EQ(pane.kindControl()->selectedSegment(), 2);
  EXPECT_TRUE(pane.pad()->dimsOutside());
  EXPECT_EQ(pane.pad()->area(), QRectF(0.35, 0.4, 0.3, 0.2));
  pane.update(mask(VideoMask::Kind::blur, 59.96, 3600), 2, QImage(), {1920, 1080});
  EXPECT_EQ(pane.range()->text(), "01:00.0 – 1:00:00.0");
  EXPECT_FALSE(pane.pad()->dimsOutside());
  EXPECT_EQ(reports, 0) << "updates report nothing";
}

TEST(VideoMaskPane, ControlsReportWithTheLiveSense) {
  VideoMaskPane pane;
  pane.update(mask(VideoMask::Kind::blur), 1, QImage(), {16, 9});
  laidOutProblems(pane);
  std::vector<std::pair<QRectF, bool>> areas;
  std::vector<VideoMask::Kind> kinds;
  pane.onArea = [&](QRectF area, bool live) { areas.emplace_back(area, live); };
  pane.onKind = [&](VideoMask::Kind kind) { kinds.push_back(kind); };
  VideoAreaPad* pad = pane.pad();
  const QRectF inView = pad->areaInView();
  timelinetest::drag(*pad, inView.center(), inView.center() + QPointF(20, 10), 3);
  ASSERT_EQ(areas.size(), 4u);
  EXPECT_TRUE(areas[0].second);
  EXPECT_FALSE(areas.back().second);
  inspectortest::key(pad, Qt::Key_Left);
  EXPECT_FALSE(areas.back().second);
  pane.kindControl()->segment(1)->click();
  EXPECT_EQ(kinds, std::vector<VideoMask::Kind>{VideoMask::Kind::pixelate});
}

VideoZoom zoom(std::optional<QPointF> focus, std::optional<VideoZoomMotion> motion = std::nullopt) {
  VideoZoom made;
  made.start = 4.2;
  made.end = 7.5;
  made.scale = 1.5;
  made.focus = focus;
  made.motion = motion;
  return made;
}

// Notches passing over the Motion pop-up scroll the Zoom pane and leave the zoom's motion as it was.
TEST(VideoZoomPane, TheWheelOverTheMotionPopUpScrollsThePane) {
  VideoZoomPane pane;
  VideoZoomPaneState state;
  state.zoomCount = 3;
  state.clicks = 1;
  pane.update(zoom(std::nullopt, VideoZoomMotion::smooth), state);
  pane.resize(inspectortest::paneWidth, 200);
  pane.show();
  for (int round = 0; round < 6; ++round) QApplication::processEvents();
  QScrollBar* bar = pane.findChild<QScrollArea*>(QStringLiteral("video.inspector.scroll"))->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the pane has more than it shows";
  int motions = 0;
  pane.onMotion = [&](std::optional<VideoZoomMotion>) { ++motions; };
  const int chosen = pane.motionPopup()->currentIndex();
  inspectortest::notch(pane.motionPopup(), -120);
  EXPECT_GT(bar->value(), 0) << "the pane scrolled";
  EXPECT_EQ(pane.motionPopup()->currentIndex(), chosen);
  EXPECT_EQ(motions, 0);
}

TEST(VideoZoomPane, ShowsTheZoomItsAimAndMotion) {
  VideoZoomPane pane;
  VideoZoomPaneState state;
  state.noClickData = true;
  pane.update(std::nullopt, state);
  EXPECT_EQ(laidOutProblems(pane), "");
  EXPECT_TRUE(shown(pane.emptyNote(), pane));
  EXPECT_FALSE(pane.removeAllButton()->isEnabled());
  EXPECT_FALSE(pane.autoButton()->isEnabled());
  EXPECT_EQ(pane.autoNote()->text(),
            "This recording was made without click data, so zooms can't be made for it automatically.");

  state = VideoZoomPaneState();
  state.zoomCount = 3;
  state.clicks = 1;
  state.allMotion = VideoZoomMotion::smooth;
  pane.update(zoom(std::nullopt, VideoZoomMotion::smooth), state);
  EXPECT_EQ(laidOutProblems(pane), "");
  EXPECT_EQ(pane.range()->text(), "00:04.2 – 00:07.5");
  EXPECT_EQ(pane.level()->valueLabel()->text(), "1.5×");
  EXPECT_EQ(pane.aimControl()->selectedSegment(), 0);
  EXPECT_TRUE(pane.aimControl()->segment(0)->isEnabled()) << "a zoom that follows keeps Follow Pointer";
  EXPECT_FALSE(shown(pane.pad(), pane));
  EXPECT_EQ(pane.motionPopup()->currentIndex(), 3);
  EXPECT_EQ(pane.motionPopup()->itemText(0), "Like All Zooms (Smooth)");
  EXPECT_EQ(pane.allMotionControl()->selectedSegment(), 1);
  EXPECT_EQ(pane.autoNote()->text(), "1 click was recorded.");
  EXPECT_TRUE(pane.autoButton()->isEnabled());

  state = VideoZoomPaneState();
  state.zoomCount = 1;
  state.clicks = 12;
  pane.update(zoom(QPointF(0.2, 0.3)), state);
  EXPECT_FALSE(pane.aimControl()->segment(0)->isEnabled());
  EXPECT_EQ(pane.aimControl()->selectedSegment(), 1);
  EXPECT_TRUE(shown(pane.pad(), pane));
  EXPECT_EQ(pane.pad()->focus(), QPointF(0.2, 0.3));
  EXPECT_EQ(pane.motionPopup()->currentIndex(), 0);
  EXPECT_EQ(pane.autoNote()->text(), "12 clicks were recorded.");
}

TEST(VideoZoomPane, ReportsAimMotionAndThePadsPoint) {
  VideoZoomPane pane;
  VideoZoomPaneState state;
  state.zoomCount = 1;
  state.canFollow = true;
  pane.update(zoom(std::nullopt), state);
  laidOutProblems(pane);
  std::vector<std::string> calls;
  pane.onFocus = [&](std::optional<QPointF> point, bool live) {
    calls.push_back(point ? QStringLiteral("focus %1,%2 %3").arg(point->x()).arg(point->y()).arg(live).toStdString()
                          : QStringLiteral("follow %1").arg(live).toStdString());
  };
  pane.onMotion = [&](std::optional<VideoZoomMotion> motion) {
    calls.push_back(motion ? "motion " + rawValue(*motion).toStdString() : "motion like all");
  };
  pane.aimControl()->segment(1)->click();
  pane.motionPopup()->setCurrentIndex(4);
  Q_EMIT pane.motionPopup()->activated(4);
  Q_EMIT pane.motionPopup()->activated(0);
  EXPECT_EQ(calls, (std::vector<std::string>{"focus 0.5,0.5 0", "motion instant", "motion like all"}));
}

TEST(VideoFocusPad, PointerAndKeysMoveThePointInsideThePicture) {
  VideoFocusPad pad;
  pad.resize(320, 180);
  std::vector<std::pair<QPointF, bool>> reports;
  pad.onChange = [&](QPointF point, bool final) { reports.emplace_back(point, final); };
  timelinetest::press(pad, {-20, 90});
  timelinetest::dragTo(pad, {100, 400});
  timelinetest::release(pad, {100, 400});
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].first, QPointF(0, 0.5));
  EXPECT_EQ(reports[1].first.y(), 1);
  EXPECT_FALSE(reports[1].second);
  EXPECT_TRUE(reports[2].second);
  pad.setFocusPoint({0.95, 0.5});
  inspectortest::key(&pad, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(pad.focus(), QPointF(1, 0.5));
  EXPECT_TRUE(reports.back().second);
  EXPECT_EQ(pad.accessibleDescription(), "100%, 50%");
}

TEST(VideoFocusPad, ZoomWindowStaysInsideTheSquare) {
  struct Case {
    double scale;
    QPointF focus;
    QRectF window;
  };
  const Case cases[] = {{1.25, {0.05, 0.5}, {0, 0.1, 0.8, 0.8}},
                        {4.0, {0.5, 0.5}, {0.375, 0.375, 0.25, 0.25}},
                        {2.0, {1, 1}, {0.5, 0.5, 0.5, 0.5}}};
  for (const Case& c : cases) {
    const QRectF w = zoomWindow(c.scale, c.focus);
    EXPECT_NEAR(w.x(), c.window.x(), 1e-12);
    EXPECT_NEAR(w.y(), c.window.y(), 1e-12);
    EXPECT_NEAR(w.width(), c.window.width(), 1e-12);
  }
}

TEST(VideoSpeedPane, ShowsTheRatePlayingTimeAndSummary) {
  VideoSpeedPane pane;
  pane.update(std::nullopt, 0, 1, 0);
  EXPECT_EQ(laidOutProblems(pane), "");
  EXPECT_TRUE(shown(pane.typingGroup(), pane));
  EXPECT_EQ(pane.typingNote()->text(), "1 part of typing isn't sped up yet.");
  EXPECT_EQ(pane.summary()->text(), "Nothing is sped up.");
  EXPECT_FALSE(pane.removeAllButton()->isEnabled());

  VideoSpeed speed;
  speed.start = 10;
  speed.end = 16;
  speed.rate = 2;
  pane.update(speed, 3, 0, 12.44);
  EXPECT_EQ(laidOutProblems(pane), "");
  EXPECT_FALSE(shown(pane.typingGroup(), pane));
  EXPECT_EQ(pane.range()->text(), "00:10.0 – 00:16.0");
  EXPECT_EQ(pane.rateControl()->selectedSegment(), 1);
  EXPECT_EQ(pane.played()->text(), "Plays in 00:03.0 instead of 00:06.0");
  EXPECT_EQ(pane.summary()->text(), "3 speed-ups make the video 00:12.4 shorter.");

  const std::pair<double, int> rates[] = {{3, -1}, {1.9995, 1}, {1.998, -1}, {8, 3}};
  for (const auto& [rate, segment] : rates) {
    speed.rate = rate;
    pane.update(speed, 1, 2, 3);
    EXPECT_EQ(pane.rateControl()->selectedSegment(), segment) << rate;
  }
  EXPECT_EQ(pane.summary()->text(), "1 speed-up makes the video 00:03.0 shorter.");
  EXPECT_EQ(pane.typingNote()->text(), "2 parts of typing aren't sped up yet.");
  std::vector<double> chosen;
  pane.onRate = [&](double rate) { chosen.push_back(rate); };
  pane.rateControl()->segment(2)->click();
  EXPECT_EQ(chosen, std::vector<double>{4});
}

TEST(VideoSoundPane, ShowsTheTracksItHas) {
  VideoSoundPane pane;
  pane.update(std::nullopt, std::nullopt, false, false, VideoSoundPane::Idle{}, VideoSoundPane::Idle{});
  EXPECT_EQ(laidOutProblems(pane), "");
  EXPECT_TRUE(shown(pane.emptyNote(), pane));
  EXPECT_FALSE(shown(pane.microphoneVolume(), pane));
  EXPECT_FALSE(shown(pane.systemVolume(), pane));

  pane.update(1.0, std::nullopt, false, false, VideoSoundPane::Idle{}, VideoSoundPane::Idle{});
  EXPECT_FALSE(shown(pane.emptyNote(), pane));
  EXPECT_TRUE(shown(pane.evenOutNote(), pane));
  EXPECT_FALSE(shown(pane.line(), pane));
  EXPECT_FALSE(shown(pane.systemVolume(), pane));
  EXPECT_EQ(pane.microphoneVolume()->valueLabel()->text(), "100%");

  pane.update(0.0, 2.0, true, true, VideoSoundPane::Evened{3.24}, VideoSoundPane::Reducing{0.457});
  EXPECT_EQ(laidOutProblems(pane), "");
  EXPECT_TRUE(shown(pane.line(), pane));
  EXPECT_EQ(pane.microphoneVolume()->valueLabel()->text(), "0%");
  EXPECT_EQ(pane.systemVolume()->valueLabel()->text(), "200%");
  EXPECT_TRUE(pane.evenOutSwitch()->isChecked());
  EXPECT_EQ(pane.noiseNote()->text(), "Reducing noise… 45%");
}

TEST(VideoSoundPane, NotesFollowTheVoiceWork) {
  const QString base = QStringLiteral("Brings your voice to the loudness most videos and podcasts use.");
  using Pane = VideoSoundPane;
  struct Case {
    bool on;
    Pane::Voice voice;
    QString text;
  };
  const Case cases[] = {
      {true, Pane::Evened{3.24}, base + " Raised by 3.2 dB."},
      {true, Pane::Evened{-0.4}, base + " It's there already."},
      {true, Pane::Evened{-6.0}, base + " Lowered by 6.0 dB."},
      {true, Pane::Evened{0.5}, base + " Raised by 0.5 dB."},
      {true, Pane::Measuring{}, base + " Measuring your voice…"},
      {true, Pane::Silent{}, base + " No voice was heard in this recording."},
      {true, Pane::Reducing{0.3}, base},
      {true, Pane::Failed{"The voice could not be measured."}, "The voice could not be measured."},
      {false, Pane::Failed{"The voice could not be measured."}, base},
  };
  VideoSoundPane pane;
  for (const Case& c : cases) {
    pane.update(1.0, 1.0, c.on, false, c.voice, Pane::Idle{});
    EXPECT_EQ(pane.evenOutNote()->text(), c.text);
    const bool warns = c.on && std::holds_alternative<Pane::Failed>(c.voice);
    EXPECT_EQ(QColor(pane.evenOutNote()->color()) == QColor(Theme::warningText()), warns) << c.text.toStdString();
  }
  pane.update(1.0, 1.0, false, true, Pane::Idle{}, Pane::Reducing{1.0});
  EXPECT_EQ(pane.noiseNote()->text(), "Reducing noise… 100%");
  pane.update(1.0, 1.0, false, true, Pane::Idle{}, Pane::Failed{"No room left."});
  EXPECT_EQ(pane.noiseNote()->text(), "No room left.");
}

TEST(VideoSoundPane, ReportsVolumesAndSwitchesAndTakesAnAppendedView) {
  VideoSoundPane pane;
  pane.update(1.0, 1.0, false, false, VideoSoundPane::Idle{}, VideoSoundPane::Idle{});
  std::vector<std::string> calls;
  pane.onVolume = [&](RecordingAudioRole role, double value, bool live) {
    calls.push_back(QStringLiteral("%1 %2 %3").arg(int(role)).arg(value).arg(live).toStdString());
  };
  pane.onEvenOut = [&](bool on) { calls.push_back(on ? "even on" : "even off"); };
  QSlider* slider = pane.systemVolume()->slider();
  slider->setSliderDown(true);
  slider->setValue(250);
  slider->setSliderDown(false);
  pane.evenOutSwitch()->click();
  EXPECT_EQ(calls, (std::vector<std::string>{"1 0.5 1", "1 0.5 0", "even on"}));
  auto* extra = new QWidget;
  pane.append(extra);
  EXPECT_EQ(pane.content()->arrangedViews().back(), extra);
}

// Notches over the Sound pane scroll it, even as a slider passes under the pointer; a slider clicked or tabbed
// to takes them.
TEST(VideoSoundPane, TheWheelScrollsThePaneAndMovesOnlyAFocusedSlider) {
  VideoSoundPane pane;
  pane.update(1.0, 1.0, false, false, VideoSoundPane::Idle{}, VideoSoundPane::Idle{});
  pane.resize(inspectortest::paneWidth, 140);
  pane.show();
  QApplication::setActiveWindow(&pane);
  auto* scroll = pane.findChild<QScrollArea*>(QStringLiteral("video.inspector.scroll"));
  ASSERT_NE(scroll, nullptr);
  QScrollBar* bar = scroll->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the pane has more than it shows";
  int volumes = 0;
  pane.onVolume = [&](RecordingAudioRole, double, bool) { ++volumes; };
  QSlider* slider = pane.systemVolume()->slider();
  const int before = slider->value();
  const auto notch = [slider](int delta) { inspectortest::notch(slider, delta); };
  notch(-120);
  EXPECT_GT(bar->value(), 0) << "the pane scrolled";
  EXPECT_EQ(slider->value(), before);
  EXPECT_EQ(volumes, 0);
  slider->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(slider->hasFocus());
  const int scrolled = bar->value();
  notch(-120);
  EXPECT_NE(slider->value(), before) << "focused, the slider takes the notch";
  EXPECT_EQ(bar->value(), scrolled);
  EXPECT_GT(volumes, 0);
}

}  // namespace
}  // namespace pictavo
