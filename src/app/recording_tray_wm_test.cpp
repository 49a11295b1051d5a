// One screen recording made from the tray with the built `Pictavo`, as a user makes it: the tray menu's
// "Record Screen…", the Display tile, Return and Space cutting the countdown short, pointer moves and clicks over
// another program drawing a moving pattern, pause, resume and a marker from the pill, and Stop. The movie,
// its events and its sound are checked as filed in the history.
#include "app/recording_e2e_support.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/private_sound_server.h"
#include "app/status_menu.h"
#include "capture/engine/recording/events/recording_events.h"
#include "capture/store/capture_entry.h"
#include "foundation/actions/app_action.h"
#include "foundation/settings/app_settings.h"
#include "recording/interface/pill/recording_control_pill.h"
#include "recording/interface/pill/recording_countdown_view.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "recording/interface/pill/recording_pill_button.h"
#include "recording/interface/recording_setup_bar.h"
#include "recording/session/recording_settings.h"
#include "platform/testing/removed_paths.h"

#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace pictavo {
namespace {

using namespace testsupport;

// Another program drawing a moving pattern, away from the tray and the setup bar.
class PatternClient {
 public:
  static constexpr QRect frame{1240, 420, 480, 270};
  PatternClient() {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral("ffplay"),
                   {"-hide_banner", "-loglevel", "error", "-an", "-noborder", "-window_title", "pattern", "-left",
                    QString::number(frame.x()), "-top", QString::number(frame.y()), "-x",
                    QString::number(frame.width()), "-y", QString::number(frame.height()), "-f", "lavfi",
                    "testsrc2=size=480x270:rate=30"});
  }
  ~PatternClient() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
  }
  bool shown() {
    return eventually([&] { return !shownWindows(process_.processId()).empty(); }, std::chrono::seconds(20));
  }

 private:
  QProcess process_;
};

// The pill as the application lays it out, for the places of its buttons; the size on the screen tells
// which of its looks is shown.
std::optional<QPoint> pillButtonCentre(const RecordingOptions& options, RecordingControlPill::Phase phase,
                                       const QRect& shown, RecordingPillButton* (RecordingControlPill::*which)() const) {
  const AppSettings& settings = AppSettings::shared();
  const auto recordScreen = settings.shortcut(AppAction::recordScreen);
  const auto marker = settings.shortcut(AppAction::addRecordingMarker);
  for (const bool note : {false, true}) {
    RecordingControlPill pill(options, recordScreen ? std::optional(recordScreen->displayString()) : std::nullopt);
    if (marker) pill.setMarkerShortcut(marker->displayString());
    pill.update(phase, 1, 0);
    pill.setShowsNote(note);
    const RecordingPillButton* button = (pill.*which)();
    if (pill.size() == shown.size()) return shown.topLeft() + button->mapTo(&pill, button->rect().center());
  }
  return std::nullopt;
}

TEST(RecordingTrayWmTest, ARecordingFromTheTrayReachesTheHistoryWithItsSoundAndEvents) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  // The movies found in the history are this test's own, whatever earlier tests of the process filed.
  const testing::RemovedPaths ownHistory{{CaptureStore::defaultDirectory()}};
  testing::PrivateSoundServer sound;
  ASSERT_TRUE(sound.ready()) << sound.log().toStdString();
  ASSERT_TRUE(sound.startTone());
  TrayHost tray;
  ASSERT_TRUE(tray.process.waitForStarted(10'000));
  ASSERT_TRUE(tray.ready());
  PatternClient pattern;
  ASSERT_TRUE(pattern.shown());

  // As a user sets them: system sound on, no microphone or camera, a three-second countdown.
  setRecordingSettings(3, true);
  const RecordingOptions options = RecordingSettings::recordingOptions(AppSettings::shared());

  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const qint64 pid = running.pid();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();

  ASSERT_TRUE(chooseTrayItem(pid, QStringLiteral("menu.") + rawValue(AppAction::recordScreen))) << running.output();

  // The selection over the whole screen; the Display tile in its setup bar.
  ASSERT_TRUE(eventually([&] { return windowWhere(pid, [&](const QRect& r) { return r == screen; }).has_value(); },
                             std::chrono::seconds(15)))
      << running.output();
  // Up once it holds the keyboard, which Return then reaches; the bar's tiles take clicks while they slide in.
  ASSERT_TRUE(eventually(keyboardTaken, std::chrono::seconds(15))) << running.output();
  RecordingSetupBar bar(options, true, {}, {});
  const QPoint barAt(std::max(8, int(std::lround(screen.width() / 2.0 - bar.width() / 2.0))),
                     screen.height() - 24 - bar.height());
  const auto* displayTile = bar.findChild<QWidget*>(QStringLiteral("rec.setup.target.fullScreen"));
  ASSERT_TRUE(displayTile);
  click(barAt + displayTile->geometry().center());
  pressKeys(QStringLiteral("Return"));
  // Space cuts the countdown short once it stands on the screen (its panel has the size of its view) and holds
  // the keyboard, which it takes as it shows.
  const QSize countdownSize = RecordingCountdownView(3).size();
  ASSERT_TRUE(eventually(
      [&] {
        return windowWhere(pid, [&](const QRect& r) { return r.size() == countdownSize; }).has_value() &&
               keyboardTaken();
      },
      std::chrono::seconds(15)))
      << running.output();
  pressKeys(QStringLiteral("space"));
  // Recording once the pill says so, as a user sees it.
  ASSERT_TRUE(eventually(
      [&] {
        for (const ShownWindow& window : shownWindows(pid))
          if (pillButtonCentre(options, RecordingControlPill::Phase::recording, window.frame,
                               &RecordingControlPill::pauseButton))
            return true;
        return false;
      },
      std::chrono::seconds(15)))
      << running.output();
  ASSERT_TRUE(recordingBeingWritten());

  // Pointer moves and clicks over the desktop and the moving pattern, at a hand's pace: the recorder samples
  // the pointer a few times a point's stay, and a hand clicks again only after a moment.
  const auto handPause = [](int milliseconds) { QThread::msleep(milliseconds); };
  std::vector<QPoint> path;
  for (int step = 0; step < 12; ++step) path.emplace_back(300 + step * 60, 600 + int(std::lround(80 * std::sin(step))));
  const std::vector<QPoint> clicks{{400, 300}, PatternClient::frame.center(), {700, 820}};
  const auto wander = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      movePointer(path[i]);
      handPause(120);
    }
  };
  wander(0, 6);
  click(clicks[0]);
  handPause(300);
  click(clicks[1]);
  handPause(300);

  // Pause, resume and a marker from the pill, each pressed once the pill shows the phase it belongs to.
  const auto pressPill = [&](RecordingControlPill::Phase phase, RecordingPillButton* (RecordingControlPill::*which)() const) {
    std::optional<QPoint> at;
    const bool found = eventually(
        [&] {
          for (const ShownWindow& window : shownWindows(pid))
            if ((at = pillButtonCentre(options, phase, window.frame, which))) return true;
          return false;
        },
        std::chrono::seconds(5));
    if (found) click(*at);
    return found;
  };
  ASSERT_TRUE(pressPill(RecordingControlPill::Phase::recording, &RecordingControlPill::pauseButton)) << running.output();
  ASSERT_TRUE(pressPill(RecordingControlPill::Phase::paused, &RecordingControlPill::pauseButton)) << running.output();
  ASSERT_TRUE(pressPill(RecordingControlPill::Phase::recording, &RecordingControlPill::markerButton))
      << running.output();
  wander(6, path.size());
  click(clicks[2]);
  handPause(500);
  ASSERT_TRUE(pressPill(RecordingControlPill::Phase::recording, &RecordingControlPill::stopButton)) << running.output();

  // Filed in the history after the one press, however long a busy machine takes to write it.
  const auto filed = [] { return !filedMovies().empty(); };
  ASSERT_TRUE(eventually(filed, std::chrono::seconds(120))) << running.output();
  const auto movies = filedMovies();
  ASSERT_EQ(movies.size(), 1u);
  const std::filesystem::path item = movies.front().parent_path();
  QFile metadata(QString::fromStdString((item / CaptureFiles::metadata).string()));
  ASSERT_TRUE(metadata.open(QIODevice::ReadOnly));
  const auto entry = CaptureEntry::decode(metadata.readAll().toStdString());
  ASSERT_TRUE(entry);
  ASSERT_TRUE(entry->isRecording());
  ASSERT_TRUE(entry->duration);
  EXPECT_TRUE(entry->hasSystemAudio.value_or(false));
  const double frame = 1.0 / entry->framesPerSecond.value_or(options.framesPerSecond);
  // A few seconds less the pause.
  EXPECT_GT(*entry->duration, 2.5);
  EXPECT_LT(*entry->duration, 20.0);

  // The movie as ffprobe reads it: the picture lasts the history's duration within a frame, and the sound
  // starts with it.
  std::optional<double> videoStart, videoDuration, audioStart;
  for (const QString& line : probed(movies.front(), QStringLiteral("stream=codec_type,start_time,duration"))) {
    const QStringList fields = line.split(u',');
    if (fields.size() < 3) continue;
    if (fields[0] == QLatin1String("video")) {
      videoStart = fields[1].toDouble();
      videoDuration = fields[2].toDouble();
    }
    if (fields[0] == QLatin1String("audio") && !audioStart) audioStart = fields[1].toDouble();
  }
  ASSERT_TRUE(videoStart && videoDuration);
  EXPECT_NEAR(*videoDuration, *entry->duration, frame);
  ASSERT_TRUE(audioStart) << "the movie holds no sound";
  EXPECT_NEAR(*audioStart, *videoStart, 0.040);

  // The events: pointer samples along the path, the clicks and the marker.
  const auto events = RecordingEvents::load(item / CaptureFiles::events);
  ASSERT_TRUE(events);
  const auto near = [](double x, double y, QPoint at) { return std::abs(x - at.x()) <= 2 && std::abs(y - at.y()) <= 2; };
  for (const QPoint& at : path)
    EXPECT_TRUE(std::ranges::any_of(events->cursor, [&](const auto& s) { return near(s.x, s.y, at); }))
        << "no pointer sample at " << at.x() << "," << at.y();
  for (const QPoint& at : clicks)
    EXPECT_TRUE(std::ranges::any_of(events->clicks, [&](const auto& c) {
      return near(c.x, c.y, at) && c.button == RecordingEvents::MouseButton::left;
    })) << "no click at " << at.x() << "," << at.y();
  ASSERT_EQ(events->markers.size(), 1u);
  EXPECT_GT(events->markers.front().t, 0);
  EXPECT_LT(events->markers.front().t, *entry->duration);

  EXPECT_TRUE(nothingInProgress());
}

}  // namespace
}  // namespace pictavo
