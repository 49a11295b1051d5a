// Screen recordings made with the built `Pictavo` as a user makes them: the record shortcut opens the
// selection, Return starts the full screen, the shortcut stops it, and the movie reaches the history; the share
// pill, the notice cards and the controls stay out of the picture (the controls from its first pictures), a desktop
// with no published picture keeps its colour, a screen reader hears the bar and the countdown, a GIF shows its
// progress, and `record stop -o` keeps the recording's rate.
#include "app/accessible_elements.h"
#include "app/recording_e2e_support.h"
#include "app/test_pictures.h"
#include "foundation/settings/app_settings.h"
#include "media/export/movie_export_test_support.h"
#include "media/scene/video_edit.h"
#include "recording/session/recording_last_source.h"
#include "recording/session/recording_settings.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/removed_paths.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using namespace testsupport;
using namespace std::chrono_literals;

TEST(RecordingSessionWmTest, TheRecordShortcutRecordsTheScreenIntoTheHistory) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  // The movies found in the history are this test's own, whatever earlier tests of the process filed.
  const testing::RemovedPaths ownHistory{{CaptureStore::defaultDirectory()}};
  setRecordingSettings(0, false);

  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto output = [&] { return running.output(); };
  // Pressed once the application holds the shortcut (once its launch has settled), Return once the selection
  // holds the keyboard.
  ASSERT_TRUE(pressShortcut(QStringLiteral("super+alt+m"))) << output();
  ASSERT_TRUE(eventually(keyboardTaken, std::chrono::seconds(20))) << output();
  pressKeys(QStringLiteral("Return"));
  // Writing has started once the in-progress folder holds a movie.
  ASSERT_TRUE(eventually(recordingBeingWritten, std::chrono::seconds(30))) << output();
  QElapsedTimer sinceWriting;
  sinceWriting.start();
  QThread::msleep(3000);
  // One press stops it: the press that opened the selection left no key behind as still held.
  const double stopPress = sinceWriting.elapsed() / 1000.0;
  pressKeys(QStringLiteral("super+alt+m"));

  ASSERT_TRUE(eventually([] { return !filedMovies().empty(); }, std::chrono::seconds(60))) << output();
  const auto movies = filedMovies();
  ASSERT_EQ(movies.size(), 1u);
  const double duration = probedDuration(movies.front());
  EXPECT_GT(duration, 2.0);
  // The movie ends at the press that stopped it, not later.
  EXPECT_LT(duration, stopPress + 5.0);
  // Filed: the recording's in-progress folder is gone.
  EXPECT_TRUE(nothingInProgress());
}

// The frame on the screen of the window of `pid` whose name matches `name`; none while it is not shown.
std::optional<QRect> windowFrame(qint64 pid, const QString& name) {
  const QStringList ids = visibleWindows({QStringLiteral("--all"), QStringLiteral("--pid"), QString::number(pid),
                                          QStringLiteral("--name"), name});
  if (ids.isEmpty()) return std::nullopt;
  for (const ShownWindow& window : shownWindows(pid))
    if (window.id == ids.front()) return window.frame;
  return std::nullopt;
}

// The frame of the share pill's window on the screen; none while it is not shown.
std::optional<QRect> sharePillFrame(qint64 pid) { return windowFrame(pid, QStringLiteral("^Preparing the video")); }

// The running recording has lasted `seconds`, as `pictavo record status` tells (the command line may ask once
// Settings › Automation allows it).
bool recordedFor(double seconds) {
  const CommandRun status = pictavoCommand({QStringLiteral("record"), QStringLiteral("status"), QStringLiteral("--json")});
  return status.answer().value("elapsed_seconds", 0.0) >= seconds;
}

// The share render given up on its pill's Cancel, as a user does once done: quitting would otherwise wait for the
// rest of the long render.
void cancelTheShare(qint64 pid) {
  const std::optional<QRect> pill = sharePillFrame(pid);
  if (!pill) return;
  // The 22-point Cancel button ends the pill's row, 10 points in from its right end.
  click(QPoint(pill->right() - 10 - 22 / 2, pill->center().y()));
  EXPECT_TRUE(eventually([&] { return !sharePillFrame(pid); }, 30s)) << "the share render was not cancelled";
}

void allowTheCommandLine() {
  AppSettings::shared().setAllowMCP(true);
  AppSettings::shared().setAllowMCPRecording(true);
}

// A white window of another application over the whole screen, behind everything of Pictavo's (managed, so the
// window manager keeps the heads-up displays above it).
bool showWhiteDesktop(testing::OtherXClient& desktop) {
  const xcb_window_t white = desktop.plainWindow(QGuiApplication::primaryScreen()->geometry(), 0xffffff, false);
  desktop.map(white);
  return eventually([&] { return desktop.framed(white); }, 20s);
}

// A long edited recording in the history: copying it renders it first, which shows the share pill.
std::optional<CaptureEntry> fileLongEditedRecording() {
  const fs::path work = fs::path(std::getenv("TMPDIR")) / "long";
  fs::create_directories(work);
  const QString source = QString::fromStdString((work / "take.mp4").string());
  if (!exporttest::makeRecording(source, {.size = QStringLiteral("1280x720"), .seconds = 60})) return std::nullopt;
  CaptureStore store(CaptureStore::defaultDirectory(), false);
  VideoEdit edit;
  edit.start = 0.5;
  auto added = store.addRecording({.fileURL = source.toStdString(), .duration = 60, .pixelSize = {1280, 720},
                                   .hasMicrophone = true, .edit = edit.toJson()},
                                  QStringLiteral("Take"), std::nullopt);
  if (!added) return std::nullopt;
  return *added;
}

// The movie the history gained since `before` was listed.
std::optional<fs::path> newMovie(const std::vector<fs::path>& before) {
  std::vector<fs::path> movies = filedMovies();
  std::erase_if(movies, [&](const fs::path& movie) { return std::ranges::count(before, movie) > 0; });
  if (movies.empty()) return std::nullopt;
  return movies.front();
}

// A share render held open while the screen is recorded under it: the pill is Pictavo's own, so no picture of
// the recording shows it; the white window behind it is there instead.
TEST(RecordingSessionWmTest, TheSharePillIsLeftOutOfARecordingMadeUnderIt) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  // The movies found in the history are this test's own, whatever earlier tests of the process filed.
  const testing::RemovedPaths ownHistory{{CaptureStore::defaultDirectory()}};
  setRecordingSettings(0, false);
  allowTheCommandLine();
  testing::OtherXClient desktop;
  ASSERT_TRUE(showWhiteDesktop(desktop));
  const std::optional<CaptureEntry> filed = fileLongEditedRecording();
  ASSERT_TRUE(filed);
  const std::vector<fs::path> before = filedMovies();

  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto output = [&] { return running.output(); };
  QProcess copying;
  copying.start(builtApplication(),
                {QStringLiteral("--cli"), QStringLiteral("copy"), filed->id.toString(QUuid::WithoutBraces)});
  std::optional<QRect> pill;
  ASSERT_TRUE(eventually([&] { return (pill = sharePillFrame(running.pid())).has_value(); }, 60s))
      << copying.readAll().toStdString() << output();

  ASSERT_TRUE(pressShortcut(QStringLiteral("super+alt+m"))) << output();
  ASSERT_TRUE(eventually(keyboardTaken, 20s)) << output();
  pressKeys(QStringLiteral("Return"));
  ASSERT_TRUE(eventually(recordingBeingWritten, 30s)) << output();
  ASSERT_TRUE(eventually([] { return recordedFor(3); }, 60s)) << output();
  // Still shown at the end, moved up above the recording's own pill.
  const std::optional<QRect> pillAtEnd = sharePillFrame(running.pid());
  ASSERT_TRUE(pillAtEnd) << "the render ended before the recording did: the pill was not under test";
  pressKeys(QStringLiteral("super+alt+m"));

  std::optional<fs::path> movie;
  ASSERT_TRUE(eventually([&] { return (movie = newMovie(before)).has_value(); }, 90s)) << output();
  for (const QRect& area : {*pill, *pillAtEnd}) {
    const std::vector<double> brightness = meanBrightness(*movie, area);
    ASSERT_FALSE(brightness.empty());
    for (const double mean : brightness) EXPECT_GT(mean, 200) << "a recorded picture shows the pill at " << area.x() << "," << area.y();
  }
  cancelTheShare(running.pid());
  copying.kill();
  copying.waitForFinished(5000);
}

// A share render under way when the user opens the recording selection: the pill climbs 8 points over the setup
// bar at the foot of the screen and shows above the selection's overlay, as the screen draws it.
TEST(RecordingSessionWmTest, TheSharePillClimbsOverTheSetupBarAndShowsAboveTheSelection) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  // The recording it files is gone with it.
  const testing::RemovedPaths ownHistory{{CaptureStore::defaultDirectory()}};
  setRecordingSettings(0, false);
  allowTheCommandLine();
  testing::OtherXClient desktop;
  ASSERT_TRUE(showWhiteDesktop(desktop));
  const std::optional<CaptureEntry> filed = fileLongEditedRecording();
  ASSERT_TRUE(filed);

  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto output = [&] { return running.output(); };
  QProcess copying;
  copying.start(builtApplication(),
                {QStringLiteral("--cli"), QStringLiteral("copy"), filed->id.toString(QUuid::WithoutBraces)});
  std::optional<QRect> before;
  ASSERT_TRUE(eventually([&] { return (before = sharePillFrame(running.pid())).has_value(); }, 60s))
      << copying.readAll().toStdString() << output();

  ASSERT_TRUE(pressShortcut(QStringLiteral("super+alt+m"))) << output();
  ASSERT_TRUE(eventually(keyboardTaken, 20s)) << output();
  // Drawn by the screen: the pill's dark face along a row near its top, white desktop in the 8-point gap below
  // it, and the dark setup bar under the gap, where the pill stood before.
  const auto brightness = [&](int x, int y) { return qGray(desktop.screenPixel(QPoint(x, y)).value_or(0xff00ff)); };
  std::optional<QRect> pill;
  const auto climbed = [&] {
    pill = sharePillFrame(running.pid());
    if (!pill || pill->y() >= before->y()) return false;
    const int x = pill->center().x(), below = pill->bottom() + 1;
    for (int dx : {-100, 0, 100})
      if (brightness(x + dx, pill->y() + 6) > 90) return false;
    return brightness(x, below + 4) > 200 && brightness(x, below + 8 + 20) < 90;
  };
  EXPECT_TRUE(eventually(climbed, 30s)) << "pill at " << (pill ? pill->y() : -1) << ", before at " << before->y()
                                        << "\n" << output();
  desktop.screenArea(QGuiApplication::primaryScreen()->geometry())
      .save(testing::picturePath(QStringLiteral("share-pill-over-setup-bar.png")));
  pressKeys(QStringLiteral("Escape"));
  cancelTheShare(running.pid());
  copying.kill();
  copying.waitForFinished(5000);
}

// Pictavo's own windows stay out of the picture whenever they show: a notice card that stands on the screen
// when Record is pressed, and a share pill that first appears while the recording runs.
TEST(RecordingSessionWmTest, ANoticeShownBeforeAndASharePillShownDuringARecordingAreLeftOut) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  // The movies found in the history are this test's own, whatever earlier tests of the process filed.
  const testing::RemovedPaths ownHistory{{CaptureStore::defaultDirectory()}};
  setRecordingSettings(0, false);
  allowTheCommandLine();
  testing::OtherXClient desktop;
  ASSERT_TRUE(showWhiteDesktop(desktop));
  const std::optional<CaptureEntry> filed = fileLongEditedRecording();
  ASSERT_TRUE(filed);
  const std::vector<fs::path> before = filedMovies();
  AppSettings::shared().setMcpKnownClients({});

  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto output = [&] { return running.output(); };
  // The first command of the command line is announced with a card that stays until it is closed.
  const CommandRun status = pictavoCommand({QStringLiteral("record"), QStringLiteral("status")});
  ASSERT_EQ(status.exitCode, 0) << status.output;
  std::optional<QRect> card;
  ASSERT_TRUE(eventually([&] { return (card = windowFrame(running.pid(), QStringLiteral("is using Pictavo$"))).has_value(); },
                         30s))
      << output();

  ASSERT_TRUE(pressShortcut(QStringLiteral("super+alt+m"))) << output();
  ASSERT_TRUE(eventually(keyboardTaken, 20s)) << output();
  pressKeys(QStringLiteral("Return"));
  ASSERT_TRUE(eventually(recordingBeingWritten, 30s)) << output();
  ASSERT_TRUE(eventually([] { return recordedFor(1); }, 60s)) << output();
  QProcess copying;
  copying.start(builtApplication(),
                {QStringLiteral("--cli"), QStringLiteral("copy"), filed->id.toString(QUuid::WithoutBraces)});
  std::optional<QRect> pill;
  ASSERT_TRUE(eventually([&] { return (pill = sharePillFrame(running.pid())).has_value(); }, 60s))
      << copying.readAll().toStdString() << output();
  const CommandRun shown = pictavoCommand({QStringLiteral("record"), QStringLiteral("status"), QStringLiteral("--json")});
  const double pillShownAt = shown.answer().value("elapsed_seconds", 0.0);
  ASSERT_TRUE(eventually([&] { return recordedFor(pillShownAt + 2); }, 60s)) << output();
  ASSERT_TRUE(windowFrame(running.pid(), QStringLiteral("is using Pictavo$"))) << "the card was closed: not under test";
  ASSERT_TRUE(sharePillFrame(running.pid())) << "the render ended before the recording did: the pill was not under test";
  pressKeys(QStringLiteral("super+alt+m"));

  std::optional<fs::path> movie;
  ASSERT_TRUE(eventually([&] { return (movie = newMovie(before)).has_value(); }, 90s)) << output();
  for (const auto& [what, area] : {std::pair{"the notice card", *card}, std::pair{"the share pill", *pill}}) {
    const std::vector<double> brightness = meanBrightness(*movie, area);
    ASSERT_FALSE(brightness.empty());
    for (std::size_t i = 0; i < brightness.size(); ++i)
      EXPECT_GT(brightness[i], 200) << "picture " << i << " of the recording shows " << what;
  }
  cancelTheShare(running.pid());
  copying.kill();
  copying.waitForFinished(5000);
}

// The root a flat colour, as `xsetroot -solid` leaves a desktop with no published picture; black again at the end.
struct FlatRootColour {
  explicit FlatRootColour(const QString& colour) { QProcess::execute(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), colour}); }
  ~FlatRootColour() { QProcess::execute(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("black")}); }
  FlatRootColour(const FlatRootColour&) = delete;
  FlatRootColour& operator=(const FlatRootColour&) = delete;
};

QSize movieSize(const fs::path& movie) {
  const QStringList size = probed(movie, QStringLiteral("stream=width,height"));
  if (size.isEmpty()) return {};
  const QStringList parts = size.front().trimmed().split(u',');
  return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

// The record shortcut, then Return in the selection, as a user starts the source chosen last; true once the
// recording has run `seconds`.
::testing::AssertionResult startTheLastSourcesRecording(RunningApplication& running, double seconds) {
  const auto failed = [&](const char* what) { return ::testing::AssertionFailure() << what << "\n" << running.output(); };
  if (!pressShortcut(QStringLiteral("super+alt+m"))) return failed("the shortcut was not held");
  if (!eventually(keyboardTaken, 20s)) return failed("no selection took the keyboard");
  pressKeys(QStringLiteral("Return"));
  if (!eventually(recordingBeingWritten, 30s)) return failed("no recording was written");
  if (!eventually([&] { return recordedFor(seconds); }, 60s)) return failed("the recording did not go on");
  return ::testing::AssertionSuccess();
}

// An area (true) or the full screen, each on a desktop with a compositing manager (true) and without.
class RecordingDesktopWmTest : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

// A desktop with no published picture, recorded from the selection where it was last chosen: every picture
// shows the desktop's colour as the screen shows it, not black, under our controls too.
TEST_P(RecordingDesktopWmTest, TheBareDesktopKeepsItsColour) {
  const auto [ofArea, composited] = GetParam();
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  // The movies found in the history are this test's own, whatever earlier tests of the process filed.
  const testing::RemovedPaths ownHistory{{CaptureStore::defaultDirectory()}};
  FlatRootColour root(QStringLiteral("#336699"));
  std::optional<CompositingManager> compositor;
  if (composited) {
    compositor.emplace();
    ASSERT_TRUE(compositor->ready());
  }
  setRecordingSettings(0, false);
  allowTheCommandLine();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QRect recorded = ofArea ? QRect(screen.center() - QPoint(320, 200), QSize(640, 400)) : screen;
  if (ofArea) {
    RecordingLastSource last;
    last.kind = RecordingLastSource::Kind::area;
    last.rect = QRectF(recorded.x(), screen.height() - recorded.y() - recorded.height(), recorded.width(),
                       recorded.height());
    RecordingSettings::setRecordingLastSource(AppSettings::shared(), last);
  }
  const std::vector<fs::path> before = filedMovies();

  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto output = [&] { return running.output(); };
  ASSERT_TRUE(startTheLastSourcesRecording(running, 2));
  // What the desktop shows while it is recorded (beside the middle, where the pointer may stand), and where our
  // windows stand over it.
  const std::optional<QRgb> shown = testing::OtherXClient().screenPixel(recorded.center() + QPoint(0, 60));
  ASSERT_TRUE(shown);
  std::vector<QRect> looked = {QRect(QPoint(), recorded.size()).adjusted(40, 40, -40, -40)};
  for (const ShownWindow& window : shownWindows(running.pid())) {
    const QRect inside = window.frame.intersected(recorded);
    if (!inside.isEmpty()) looked.push_back(inside.translated(-recorded.topLeft()));
  }
  ASSERT_GE(looked.size(), 2u) << "none of our windows over the recorded desktop";
  pressKeys(QStringLiteral("super+alt+m"));

  std::optional<fs::path> movie;
  ASSERT_TRUE(eventually([&] { return (movie = newMovie(before)).has_value(); }, 90s)) << output();
  ASSERT_EQ(movieSize(*movie), recorded.size()) << "not what was recorded";
  for (const QRect& part : looked) {
    const std::vector<double> brightness = meanBrightness(*movie, part);
    ASSERT_FALSE(brightness.empty());
    for (std::size_t i = 0; i < brightness.size(); ++i)
      EXPECT_NEAR(brightness[i], qGray(*shown), 12) << "picture " << i << " at " << part.x() << "," << part.y() << " "
                                                    << part.width() << "x" << part.height()
                                                    << " of the desktop shown as " << std::hex << *shown;
  }
}

// Each rate with a compositing manager and without.
class RecordingFirstPicturesWmTest : public ::testing::TestWithParam<std::tuple<int, bool>> {};

// Pictavo's own controls, on the screen from the start, are in none of the recording's first pictures; after
// the countdown a new user has, which readies the recorder before the controls exist.
TEST_P(RecordingFirstPicturesWmTest, TheControlsAreInNoneOfTheFirstTenPictures) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  // The movies found in the history are this test's own, whatever earlier tests of the process filed.
  const testing::RemovedPaths ownHistory{{CaptureStore::defaultDirectory()}};
  const auto [rate, composited] = GetParam();
  setRecordingSettings(RecordingOptions{}.countdown, false);
  RecordingOptions options = RecordingSettings::recordingOptions(AppSettings::shared());
  options.framesPerSecond = rate;
  RecordingSettings::setRecordingOptions(AppSettings::shared(), options);
  allowTheCommandLine();
  std::optional<CompositingManager> compositor;
  if (composited) {
    compositor.emplace();
    ASSERT_TRUE(compositor->ready());
  }
  testing::OtherXClient desktop;
  ASSERT_TRUE(showWhiteDesktop(desktop));
  const std::vector<fs::path> before = filedMovies();

  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto output = [&] { return running.output(); };
  ASSERT_TRUE(startTheLastSourcesRecording(running, 2));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  std::vector<ShownWindow> shown = shownWindows(running.pid());
  std::erase_if(shown, [&](const ShownWindow& w) { return !w.frame.intersects(screen); });
  ASSERT_FALSE(shown.empty()) << "no controls on the screen";
  pressKeys(QStringLiteral("super+alt+m"));

  std::optional<fs::path> movie;
  ASSERT_TRUE(eventually([&] { return (movie = newMovie(before)).has_value(); }, 90s)) << output();
  for (const ShownWindow& window : shown) {
    const QRect area = window.frame.intersected(screen);
    const std::vector<double> brightness = meanBrightness(*movie, area, 10);
    ASSERT_EQ(brightness.size(), 10u);
    for (std::size_t i = 0; i < brightness.size(); ++i)
      EXPECT_GT(brightness[i], 245) << "picture " << i << " shows the window at " << area.x() << "," << area.y() << " "
                                    << area.width() << "x" << area.height();
  }
}

INSTANTIATE_TEST_SUITE_P(SourcesAndDesktops, RecordingDesktopWmTest, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Area" : "FullScreen") +
                                  (std::get<1>(info.param) ? "Composited" : "Plain");
                         });
INSTANTIATE_TEST_SUITE_P(RatesAndDesktops, RecordingFirstPicturesWmTest,
                         ::testing::Combine(::testing::Values(30, 60), ::testing::Bool()), [](const auto& info) {
                           return std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "Composited" : "Plain");
                         });

// The application started on a session bus of the test's own with its accessibility on, as a screen reader
// finds it.
bool startReadable(PrivateSessionBus& bus, RunningApplication& running) {
  const QString address = bus.start();
  if (address.isEmpty()) return false;
  qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  const bool started = running.start();
  qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
  return started;
}

// What a screen reader finds of the application, for a failure's message.
std::string shownNames(AccessibilityBus& screenReader) {
  QStringList names;
  for (const AccessibleElement& element : screenReader.shownElements(QStringLiteral("Pictavo")))
    names << element.window + QStringLiteral(" › ") + element.name;
  return names.join(u'\n').toStdString();
}

// The setup bar and the countdown as a screen reader reads them in the running application.
TEST(RecordingSessionWmTest, AScreenReaderHearsTheSetupBarAndTheCountdownsSeconds) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  setRecordingSettings(5, false);
  PrivateSessionBus bus;
  RunningApplication running;
  ASSERT_TRUE(startReadable(bus, running)) << running.output();
  const auto output = [&] { return running.output(); };

  ASSERT_TRUE(pressShortcut(QStringLiteral("super+alt+m"))) << output();
  ASSERT_TRUE(eventually(keyboardTaken, 20s)) << output();
  AccessibilityBus screenReader;
  const auto named = [&](const QString& name) {
    return screenReader.find(QStringLiteral("Pictavo"), [&](const AccessibleElement& e) { return e.name == name; });
  };
  EXPECT_TRUE(eventually([&] { return named(QStringLiteral("Recording Settings")).has_value(); }, 60s)) << output();

  pressKeys(QStringLiteral("Return"));
  std::optional<AccessibleElement> countdown;
  ASSERT_TRUE(eventually([&] {
    countdown = screenReader.find(QStringLiteral("Pictavo"), [](const AccessibleElement& e) {
      return e.name.startsWith(QStringLiteral("Recording starts in "));
    });
    return countdown.has_value();
  }, 30s)) << shownNames(screenReader) << output();
  // The same element is read again as its name changes each second.
  for (const QString& heard : {QStringLiteral("Recording starts in 3 s"), QStringLiteral("Recording starts in 2 s")}) {
    EXPECT_TRUE(eventually([&] {
      const auto now = screenReader.reread(*countdown);
      return now && now->name == heard;
    }, 10s)) << heard.toStdString();
  }
  pressKeys(QStringLiteral("Escape"));
  EXPECT_TRUE(eventually([] { return !keyboardTaken(); }, 20s));
}

// A GIF recording: its finishing card tells how far the GIF is, and the GIF filed plays at the rate a GIF of a
// 30 frames a second recording is made at, 15.
TEST(RecordingSessionWmTest, AGIFRecordingShowsItsProgressAndIsFiledAtItsRate) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  setRecordingSettings(0, false);
  RecordingOptions options = RecordingSettings::recordingOptions(AppSettings::shared());
  options.format = RecordingFormat::gif;
  options.framesPerSecond = 30;
  RecordingSettings::setRecordingOptions(AppSettings::shared(), options);
  allowTheCommandLine();
  PrivateSessionBus bus;
  RunningApplication running;
  ASSERT_TRUE(startReadable(bus, running)) << running.output();
  const auto output = [&] { return running.output(); };

  ASSERT_TRUE(pressShortcut(QStringLiteral("super+alt+m"))) << output();
  ASSERT_TRUE(eventually(keyboardTaken, 20s)) << output();
  pressKeys(QStringLiteral("Return"));
  ASSERT_TRUE(eventually(recordingBeingWritten, 30s)) << output();
  ASSERT_TRUE(eventually([] { return recordedFor(4); }, 60s)) << output();
  pressKeys(QStringLiteral("super+alt+m"));

  AccessibilityBus screenReader;
  std::optional<AccessibleElement> card;
  ASSERT_TRUE(eventually([&] {
    card = screenReader.find(QStringLiteral("Pictavo"),
                             [](const AccessibleElement& e) { return e.name == QStringLiteral("Making GIF…"); });
    return card.has_value();
  }, 60s)) << output();
  EXPECT_TRUE(eventually([&] { return screenReader.currentValue(*card).value_or(0) > 0; }, 60s))
      << "the card closed at 0 %";

  std::vector<fs::path> gifs;
  ASSERT_TRUE(eventually([&] { return !(gifs = filesNamed(CaptureStore::defaultDirectory(), CaptureFiles::gif)).empty(); },
                         120s)) << output();
  const QStringList rate = probed(gifs.front(), QStringLiteral("stream=avg_frame_rate"));
  ASSERT_FALSE(rate.isEmpty());
  const QStringList parts = rate.front().trimmed().split(u'/');
  ASSERT_EQ(parts.size(), 2);
  EXPECT_NEAR(parts[0].toDouble() / parts[1].toDouble(), 15, 0.5) << rate.front().toStdString();
}

// `record stop -o` writes the recording as it is handed out, at the rate it was recorded, and says where.
TEST(RecordingSessionWmTest, RecordStopOutputKeepsASixtyFrameRecordingsRate) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  // The movies found in the history are this test's own, whatever earlier tests of the process filed.
  const testing::RemovedPaths ownHistory{{CaptureStore::defaultDirectory()}};
  setRecordingSettings(0, false);
  RecordingOptions options = RecordingSettings::recordingOptions(AppSettings::shared());
  options.framesPerSecond = 60;
  RecordingSettings::setRecordingOptions(AppSettings::shared(), options);
  allowTheCommandLine();
  const std::vector<fs::path> before = filedMovies();
  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto output = [&] { return running.output(); };

  const CommandRun started = pictavoCommand({QStringLiteral("record"), QStringLiteral("start")});
  ASSERT_EQ(started.exitCode, 0) << started.output << "\n" << output();
  ASSERT_TRUE(eventually([] { return recordedFor(3); }, 60s)) << output();
  const QString copy = QString::fromLocal8Bit(std::getenv("TMPDIR")) + QStringLiteral("/copy.mp4");
  const CommandRun stopped = pictavoCommand({QStringLiteral("record"), QStringLiteral("stop"), QStringLiteral("-o"), copy});
  ASSERT_EQ(stopped.exitCode, 0) << stopped.output << "\n" << output();
  EXPECT_EQ(QString::fromStdString(stopped.output).section(u'\n', 0, 0).trimmed(), copy) << stopped.output;
  const auto frameRate = [](const fs::path& movie) {
    const QStringList rate = probed(movie, QStringLiteral("stream=r_frame_rate"));
    return rate.isEmpty() ? QString() : rate.front().trimmed();
  };
  const std::optional<fs::path> movie = newMovie(before);
  ASSERT_TRUE(movie);
  ASSERT_EQ(frameRate(*movie), QStringLiteral("60/1")) << "the recording itself";
  EXPECT_EQ(frameRate(copy.toStdString()), QStringLiteral("60/1")) << stopped.output;
}

}  // namespace
}  // namespace pictavo
