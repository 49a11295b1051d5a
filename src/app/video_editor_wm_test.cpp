// The video editor on a desktop with a window manager, used as a user uses it (xdotool through XTest). The built
// application, read over the accessibility bus: a take of our movie writer filed in a private history opens from
// the tray's History; it plays with its sound on a null sink, pauses, scrubs, copies a frame, takes a typed name,
// stops when closed and plays in Quick Look. In this process, where the editor's state can be read: the copied
// frame is the still render of its moment, closing empties the registry; a take with a camera movie has its
// bubble dragged into a corner on the paused preview, a press on it while playing pauses, a click on the zoom
// slider's groove zooms and Space still plays after a click on "Even Out Voice"; a take with captions has its
// playhead's line selected while it plays, and a Light background undone stays Dark once Text Size moves; a volume
// knob dragged to its left end while playing silences the sound at once and the same stream plays on; and the pictures
// build/test/video-editor.png (paused, with a look), video-editor-bubble-e2e.png and video-editor-loading.png.
#include "app/accessible_elements.h"
#include "app/interface_services.h"
#include "app/recording_e2e_support.h"
#include "app/shell_services.h"
#include "app/test_pictures.h"
#include "app/video_editor_e2e_support.h"
#include "captions/recording_caption_library.h"
#include "capture/engine/recording/events/recording_events.h"
#include "capture/engine/recording/recording_writer.h"
#include "capture/store/capture_store.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/settings/app_settings.h"
#include "imagelib/bridge/image_compression.h"
#include "library/library_collection_view.h"
#include "library/library_page.h"
#include "media/export/video_still_frame.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/private_sound_server.h"
#include "video/captions/video_caption_lines.h"
#include "video/captions/video_captions_pane.h"
#include "video/editor/video_editor_editing_host.h"
#include "video/editor/video_editor_stage.h"
#include "video/editor/video_editor_window_controller.h"
#include "video/editor/video_preview_player.h"
#include "video/inspector/video_sound_pane.h"
#include "video/timeline/video_editor_chrome.h"
#include "video/timeline/video_timeline_view.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QUndoStack>
#include <QAbstractButton>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace pictavo {
namespace {

using namespace std::chrono_literals;
using Editor = VideoEditorWindowController;
constexpr double seconds = 12;

using videoe2e::centreOf;
using videoe2e::clickOn;
using videoe2e::user;

// A 12 s recording as our writer makes it: a picture that changes every frame, a tone on the microphone, and
// clicks in its events.
std::pair<std::filesystem::path, std::filesystem::path> record() {
  const std::filesystem::path folder = AppPaths::caches() / "editor-wm";
  std::filesystem::create_directories(folder);
  const std::filesystem::path movie = folder / "take.mp4";
  RecordingOptions options;
  options.showsCursor = false;
  options.recordsSystemAudio = false;
  auto writer = RecordingWriter::create(movie, options, true, false, false, false, {640, 360});
  EXPECT_TRUE(writer);
  const auto time = [](double s) { return MediaTime::seconds(20 + s); };
  for (int i = 0; i < int(seconds * 30); ++i) {
    QImage picture(640, 360, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv((i * 2) % 360, 160, 200));
    QPainter(&picture).fillRect(QRect(40 + i, 120, 100, 100), Qt::white);
    (*writer)->deliver(VideoSample{picture, time(i / 30.0)});
    if (i % 30 == 0) {
      auto buffer = std::make_shared<AudioBuffer>();
      buffer->channels = 1;
      buffer->data.resize(48000 * sizeof(float));
      for (int j = 0; j < 48000; ++j) {
        const float v = 0.3f * float(std::sin(2 * M_PI * 440 * j / 48000.0));
        std::memcpy(buffer->data.data() + j * sizeof(float), &v, sizeof v);
      }
      (*writer)->deliver(AudioSample{buffer, RecordingAudioTrack::microphone, time(i / 30.0)});
    }
  }
  bool done = false;
  (*writer)->finish(time(seconds), [&](RecordingWriter::FinishResult result) {
    EXPECT_TRUE(result);
    done = true;
  });
  EXPECT_TRUE(processEventsUntil([&] { return done; }));
  RecordingEvents events(seconds, 30, {}, {}, std::nullopt);
  events.source.videoSize = {640, 360};
  events.source.frame = {0, 0, 640, 360};
  for (double t : {2.0, 5.0, 8.0}) events.clicks.push_back({t, 320, 180, RecordingEvents::MouseButton::left, t + 0.1, 1});
  const std::filesystem::path eventsFile = folder / "events.json";
  EXPECT_TRUE(events.write(eventsFile));
  return {movie, eventsFile};
}

// The take of record() filed in the history under `title`; a null id when it could not be filed.
QUuid fileTake(const QString& title) {
  const auto [movie, eventsFile] = record();
  const auto filed = CaptureStore::shared().addRecording(
      {.fileURL = movie, .duration = seconds, .pixelSize = {640, 360}, .hasMicrophone = true, .eventsURL = eventsFile},
      title, std::nullopt);
  return filed ? filed->id : QUuid();
}

// The process whose window has the keyboard; 0 when none does.
qint64 activeWindowPid() {
  const testsupport::ToolRun run =
      testsupport::runTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowpid")});
  return run.ok ? run.output.trimmed().toLongLong() : 0;
}

QImage shotOf(QWidget* window) { return window->grab().toImage(); }

// The seconds a time label such as "00:03.21 of 00:12.02" reads first; negative when it reads none.
double secondsRead(const QString& label) {
  const QString now = label.section(u' ', 0, 0);
  bool minutesRead = false, secondsOk = false;
  const int minutes = now.section(u':', 0, 0).toInt(&minutesRead);
  const double s = now.section(u':', 1).toDouble(&secondsOk);
  return minutesRead && secondsOk ? minutes * 60 + s : -1;
}

QImage onScreen(const QRect& area) {
  return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// How many of twelve hue bands strongly coloured pixels of `picture` fall in: the filmstrip's frames of the take
// run through all of them, the editor's own colours through one or two.
int hueBands(const QImage& picture) {
  std::array<int, 12> counts{};
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QColor pixel = picture.pixelColor(x, y);
      if (pixel.hsvSaturation() > 100 && pixel.value() > 150) ++counts[std::size_t(pixel.hsvHue() / 30 % 12)];
    }
  return int(std::count_if(counts.begin(), counts.end(), [](int n) { return n >= 50; }));
}

// The sounds being played into the private sound server, a line each led by the stream's index; none when it
// cannot be asked.
std::optional<QStringList> playingSounds() {
  const testsupport::ToolRun run = testsupport::runTool(
      QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
  if (!run.ok) return std::nullopt;
  return QString::fromUtf8(run.output).trimmed().split(u'\n', Qt::SkipEmptyParts);
}

int soundsPlaying() {
  const std::optional<QStringList> sounds = playingSounds();
  return sounds ? int(sounds->size()) : -1;
}

// The loudest sample the private sound server's sink plays from now until `done`, and for at least 0.3 s of it
// (a recorder slow to start on a busy machine hears nothing at first).
float loudestHeardUntil(const std::function<bool()>& done) {
  QProcess recorder;
  recorder.start(QStringLiteral("parec"), {QStringLiteral("--device=test.monitor"), QStringLiteral("--format=float32le"),
                                           QStringLiteral("--rate=48000"), QStringLiteral("--channels=2"),
                                           QStringLiteral("--latency-msec=20")});
  if (!recorder.waitForStarted(5000)) return -1;
  constexpr qsizetype enough = 48000 * 3 / 10 * 2 * qsizetype(sizeof(float));
  QByteArray bytes;
  const bool reached = processEventsUntil([&] {
    bytes += recorder.readAllStandardOutput();
    return bytes.size() >= enough && done();
  });
  recorder.terminate();
  recorder.waitForFinished(5000);
  if (!reached) return -1;
  bytes += recorder.readAllStandardOutput();
  std::vector<float> samples(std::size_t(bytes.size()) / sizeof(float));
  std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
  float loudest = 0;
  for (float sample : samples) loudest = std::max(loudest, std::abs(sample));
  return loudest;
}

TEST(VideoEditorWmTest, TheBuiltApplicationOpensATakeFromTheTraysHistoryAndPlaysScrubsCopiesAndRenamesIt) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  using namespace testsupport;
  testing::PrivateSoundServer sound;
  ASSERT_TRUE(sound.ready()) << sound.log().toStdString();
  PrivateSessionBus bus;
  ASSERT_TRUE(bus.startAsSession()) << "no session bus";
  ASSERT_FALSE(fileTake(QStringLiteral("Take")).isNull());

  TrayHost tray;
  ASSERT_TRUE(tray.ready());
  RunningApplication running;
  ASSERT_TRUE(running.startReadable()) << running.output();
  const auto output = [&] { return running.output(); };
  AccessibilityBus screenReader;
  const QString app = QStringLiteral("Pictavo");
  const auto element = [&](const std::function<bool(const AccessibleElement&)>& wanted,
                           std::chrono::milliseconds limit = 30s) {
    std::optional<AccessibleElement> found;
    eventually([&] { return (found = screenReader.find(app, wanted)).has_value(); }, limit);
    return found;
  };
  // The History window and the editor each hold a "Preview": where the window is not named, anywhere.
  const auto named = [](const QString& name, const QString& window = {}) {
    return [=](const AccessibleElement& read) {
      return read.name == name && (window.isEmpty() || read.window == window);
    };
  };
  const auto tileOf = [](const QString& title) {
    return [title](const AccessibleElement& read) { return read.name.startsWith(title + QStringLiteral(", ")); };
  };
  // The time label, found once and then read again as it changes.
  std::optional<AccessibleElement> timeLabel;
  const auto timeShown = [&] {
    if (timeLabel) timeLabel = screenReader.reread(*timeLabel);
    if (!timeLabel)
      timeLabel = screenReader.find(
          app, [](const AccessibleElement& read) { return read.name.contains(QStringLiteral(" of 00:12.")); });
    return timeLabel ? secondsRead(timeLabel->name) : -1;
  };
  const auto reads = [&](const AccessibleElement& element, const QString& name) {
    return [&, name] {
      const std::optional<AccessibleElement> now = screenReader.reread(element);
      return now && now->name == name;
    };
  };

  // Tray › History, then one double-click on the take's tile once its window is active and where the window
  // manager put it (the tile in the same place on two reads).
  ASSERT_TRUE(chooseTrayItem(running.pid(), QStringLiteral("menu.history"), 1)) << output();
  std::optional<AccessibleElement> tile = element(tileOf(QStringLiteral("Take")));
  ASSERT_TRUE(tile) << output();
  ASSERT_TRUE(eventually([&] {
    if (activeWindowPid() != running.pid()) return false;
    const std::optional<AccessibleElement> again = screenReader.find(app, tileOf(QStringLiteral("Take")));
    if (!again) return false;
    const QRect before = std::exchange(tile, again)->extents;
    return before == again->extents;
  })) << output();
  ASSERT_TRUE(clickOn(tile->extents.center(), 1, 2));
  const std::optional<AccessibleElement> timeline = element(named(QStringLiteral("Timeline")));
  ASSERT_TRUE(timeline) << output();

  // The filmstrip fills in with the take's pictures.
  EXPECT_TRUE(eventually([&] { return timeShown() == 0; })) << output();
  EXPECT_TRUE(eventually([&] { return hueBands(onScreen(timeline->extents)) >= 6; })) << output();

  // Play runs the time on, with sound, and changes the picture; a second click pauses.
  const std::optional<AccessibleElement> preview = element(named(QStringLiteral("Preview"), timeline->window));
  ASSERT_TRUE(preview);
  const QImage still = onScreen(preview->extents);
  const std::optional<AccessibleElement> play = element(named(QStringLiteral("Play (Space)")));
  ASSERT_TRUE(play);
  ASSERT_TRUE(clickOn(play->extents.center()));
  // Read first what holds only while the take plays: reading the screen takes seconds on a busy machine.
  ASSERT_TRUE(eventually(reads(*play, QStringLiteral("Pause (Space)")))) << output();
  EXPECT_TRUE(eventually([] { return soundsPlaying() == 1; }, 10s));
  EXPECT_TRUE(eventually([&] { return timeShown() > 0.5; })) << output();
  EXPECT_NE(onScreen(preview->extents), still);
  ASSERT_TRUE(clickOn(play->extents.center()));
  ASSERT_TRUE(eventually(reads(*play, QStringLiteral("Play (Space)")))) << output();
  const double paused = timeShown();
  EXPECT_TRUE(eventually([] { return soundsPlaying() == 0; }, 10s)) << output();
  EXPECT_EQ(timeShown(), paused);

  // A click on the ruler, halfway along, scrubs to the middle of the take.
  ASSERT_TRUE(clickOn(QPoint(timeline->extents.center().x(), timeline->extents.top() + 6)));
  EXPECT_TRUE(eventually([&] { return std::abs(timeShown() - seconds / 2) < 1.5; }, 10s)) << timeShown();

  // Right click › Copy Frame (the menu's one item, which the accessibility bus does not show) puts a picture of
  // the take on the clipboard.
  const QPoint pointer = preview->extents.center();
  ASSERT_TRUE(clickOn(pointer, 3));
  std::optional<ShownWindow> menu;
  ASSERT_TRUE(eventually([&] {
    return (menu = windowWhere(running.pid(), [&](const QRect& frame) {
              return frame.topLeft() == pointer && frame.height() < 60;
            })).has_value();
  }, 10s)) << output();
  ASSERT_TRUE(clickOn(menu->frame.center()));
  QImage pasted;
  EXPECT_TRUE(eventually([&] {
    pasted = QImage::fromData(runTool(QStringLiteral("xclip"),
                                      {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                       QStringLiteral("image/png"), QStringLiteral("-o")})
                                  .output);
    return !pasted.isNull();
  }, 10s));
  EXPECT_EQ(pasted.width() * 9, pasted.height() * 16);

  // A typed name renames the take in the history.
  const std::optional<AccessibleElement> title = element(named(QStringLiteral("Recording name")));
  ASSERT_TRUE(title);
  ASSERT_TRUE(clickOn(title->extents.center()));
  ASSERT_TRUE(user({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
  ASSERT_TRUE(user({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("Demo take")}));
  ASSERT_TRUE(user({QStringLiteral("key"), QStringLiteral("Return")}));
  EXPECT_TRUE(element(tileOf(QStringLiteral("Demo take")))) << output();

  // Closing while it plays stops the sound.
  ASSERT_TRUE(clickOn(play->extents.center()));
  ASSERT_TRUE(eventually([] { return soundsPlaying() == 1; }, 10s));
  ASSERT_TRUE(user({QStringLiteral("key"), QStringLiteral("alt+F4")}));
  EXPECT_TRUE(eventually([&] { return !screenReader.find(app, named(QStringLiteral("Timeline"))); }));
  EXPECT_TRUE(eventually([] { return soundsPlaying() == 0; }, 10s)) << output();

  // Space on its History tile plays it in Quick Look.
  tile = element(tileOf(QStringLiteral("Demo take")));
  ASSERT_TRUE(tile);
  ASSERT_TRUE(clickOn(tile->extents.center()));
  ASSERT_TRUE(user({QStringLiteral("key"), QStringLiteral("space")}));
  EXPECT_TRUE(eventually([] { return soundsPlaying() == 1; })) << output();
  ASSERT_TRUE(user({QStringLiteral("key"), QStringLiteral("Escape")}));
  EXPECT_TRUE(eventually([] { return soundsPlaying() == 0; }, 10s)) << output();
}

// Over the accessibility bus of the built application, as a screen reader and a test tool read them: the editor's
// sliders give their values in the units shown beside them (the zoom as a factor, a percentage as its number),
// not their steps of 0 to 1000, each control gives its identifier, and the crop pad says its area and its keys.
TEST(VideoEditorWmTest, AScreenReaderHearsSlidersInTheirOwnUnitsTheCropPadsKeysAndReadsIdentifiers) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  using namespace testsupport;
  PrivateSessionBus bus;
  ASSERT_TRUE(bus.startAsSession()) << "no session bus";
  ASSERT_FALSE(fileTake(QStringLiteral("Take")).isNull());
  TrayHost tray;
  ASSERT_TRUE(tray.ready());
  RunningApplication running;
  ASSERT_TRUE(running.startReadable()) << running.output();
  AccessibilityBus screenReader;
  const QString app = QStringLiteral("Pictavo");
  // A slider is named as the title beside it: the one read as a slider.
  const auto slider = [&](const QString& name) {
    std::optional<AccessibleElement> found;
    eventually([&] {
      return (found = screenReader.find(app, [&](const AccessibleElement& read) {
                return read.name == name && screenReader.roleName(read) == QStringLiteral("slider");
              })).has_value();
    });
    return found;
  };
  ASSERT_TRUE(chooseTrayItem(running.pid(), QStringLiteral("menu.history"), 1)) << running.output();
  std::optional<AccessibleElement> tile;
  ASSERT_TRUE(eventually([&] {
    if (activeWindowPid() != running.pid()) return false;
    const auto again = screenReader.find(
        app, [](const AccessibleElement& read) { return read.name.startsWith(QStringLiteral("Take, ")); });
    if (!again) return false;
    const std::optional<AccessibleElement> before = std::exchange(tile, again);
    return before && before->extents == again->extents;
  })) << running.output();
  ASSERT_TRUE(clickOn(tile->extents.center(), 1, 2));

  const std::optional<AccessibleElement> zoom = slider(QStringLiteral("Timeline Zoom"));
  ASSERT_TRUE(zoom) << running.output();
  EXPECT_EQ(screenReader.identifier(*zoom), QStringLiteral("video.timelineZoom"));
  EXPECT_TRUE(eventually([&] { return screenReader.currentValue(*zoom, QStringLiteral("MaximumValue")) > 1.5; }))
      << "the largest zoom of a take of " << seconds << " s";
  EXPECT_EQ(screenReader.currentValue(*zoom), 1.0) << "the whole take shows: 1×, not step 0";
  EXPECT_EQ(screenReader.currentValue(*zoom, QStringLiteral("MinimumValue")), 1.0);

  // Every slider shown says its read-out as its description ("1.0×", "50%", "00:12.0"), and that read-out's
  // number is its value.
  const auto numberShown = [](const QString& readOut) -> std::optional<double> {
    static const QRegularExpression time(QStringLiteral("^(\\d+):(\\d+(?:\\.\\d+)?)$"));
    static const QRegularExpression leading(QStringLiteral("^(-?\\d+(?:\\.\\d+)?)"));
    if (const auto m = time.match(readOut); m.hasMatch()) return m.captured(1).toDouble() * 60 + m.captured(2).toDouble();
    if (const auto m = leading.match(readOut); m.hasMatch()) return m.captured(1).toDouble();
    return std::nullopt;
  };
  EXPECT_EQ(screenReader.description(*zoom), QStringLiteral("1.0×"));
  int sliders = 0;
  for (const AccessibleElement& read : screenReader.shownElements(app)) {
    if (screenReader.roleName(read) != QStringLiteral("slider")) continue;
    ++sliders;
    const QString description = screenReader.description(read);
    const std::optional<double> shown = numberShown(description);
    ASSERT_TRUE(shown) << read.name.toStdString() << " says \"" << description.toStdString() << '"';
    EXPECT_NEAR(screenReader.currentValue(read).value_or(-1), *shown, 0.05)
        << read.name.toStdString() << " beside " << description.toStdString();
  }
  EXPECT_GE(sliders, 7) << "the look's four, the trim handles and the timeline zoom";

  const std::optional<AccessibleElement> blur = slider(QStringLiteral("Motion Blur"));
  ASSERT_TRUE(blur) << running.output();
  EXPECT_EQ(screenReader.identifier(*blur), QStringLiteral("video.motionBlur"));
  EXPECT_EQ(screenReader.currentValue(*blur, QStringLiteral("MaximumValue")), 100.0) << "a percentage reads as one";
  const std::optional<double> shown = screenReader.currentValue(*blur);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(screenReader.description(*blur).startsWith(QString::number(std::lround(*shown))))
      << screenReader.description(*blur).toStdString() << " beside " << *shown;

  // The crop pad is a group that says its area and its keys.
  std::optional<AccessibleElement> crop;
  ASSERT_TRUE(eventually([&] {
    return (crop = screenReader.find(app, [&](const AccessibleElement& read) {
              return read.name == QStringLiteral("Crop Area");
            })).has_value();
  })) << running.output();
  EXPECT_EQ(screenReader.roleName(*crop), QStringLiteral("panel"));
  EXPECT_EQ(screenReader.description(*crop),
            QStringLiteral("0%, 0%, 100% × 100%. Arrow keys move it; with Alt they resize it."));
}

TEST(VideoEditorWmTest, ACopiedFrameIsTheStillOfItsMomentAndClosingEmptiesTheRegistry) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  testing::PrivateSoundServer sound;
  ASSERT_TRUE(sound.ready()) << sound.log().toStdString();
  installInterfaceServices();
  const QUuid id = fileTake(QStringLiteral("Take"));
  ASSERT_FALSE(id.isNull());

  // History, then a double-click on the recording's tile.
  LibraryCollectionView* grid = videoe2e::historyShowing(id);
  ASSERT_NE(grid, nullptr);
  Editor* editor = videoe2e::openedFromTile(grid, id);
  ASSERT_NE(editor, nullptr);

  // The filmstrip and the waveform fill in.
  VideoTimelineView* timeline = editor->timeline();
  EXPECT_TRUE(processEventsUntil([&] { return timeline->frames().size() == 14 && timeline->microphone(); }));

  // A click on the ruler scrubs there.
  const QPoint ruler = timeline->mapToGlobal(QPoint(int(std::round(timeline->xForTime(6))), 8));
  ASSERT_TRUE(clickOn(ruler));
  EXPECT_TRUE(processEventsUntil([&] { return std::abs(editor->currentTime() - 6) < 0.2; }));

  // Right click › Copy Frame: xclip reads the frame the still render makes of that moment (as it was copied: no
  // smaller recompressed picture replaces it later).
  CompressionSettings::setCompressImages(AppSettings::shared(), false);
  bool copied = false;
  editor->frameCopied = [&] { copied = true; };
  ASSERT_TRUE(clickOn(centreOf(editor->stage()), 3));
  QMenu* menu = nullptr;
  ASSERT_TRUE(processEventsUntil([&] {
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu != nullptr;
  }));
  QAction* copyFrame = menu->findChild<QAction*>(QStringLiteral("video.stage.copyFrame"));
  ASSERT_NE(copyFrame, nullptr);
  ASSERT_TRUE(clickOn(menu->mapToGlobal(menu->actionGeometry(copyFrame).center())));
  ASSERT_TRUE(processEventsUntil([&] { return copied; }));
  QProcess xclip;
  xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                        QStringLiteral("image/png"), QStringLiteral("-o")});
  ASSERT_TRUE(processEventsUntil([&] { return xclip.state() == QProcess::NotRunning; }));
  const QImage pasted = QImage::fromData(xclip.readAllStandardOutput());
  const auto rendered =
      VideoExport::renderStill(editor->videoURL(), editor->edit(), editor->events(), editor->exportSettings().resolution,
                               editor->exportSettings().codec, editor->exportSettings().framesPerSecond,
                               editor->currentTime());
  ASSERT_TRUE(rendered);
  EXPECT_EQ(pasted.convertToFormat(QImage::Format_RGB32), rendered->convertToFormat(QImage::Format_RGB32));

  // The picture, paused, with a look.
  VideoEdit styled = editor->edit();
  VideoLook look;
  look.background = QStringLiteral("sunset");
  look.padding = 0.08;
  look.roundness = 0.4;
  look.shadow = 0.5;
  styled.look = look;
  editor->editChanged(styled);
  // Away from the zooms the clicks made, so that the look shows whole; the picture is taken once that frame shows.
  std::optional<double> shownAt;
  const auto show = editor->player().onFrame;
  editor->player().onFrame = [&](const QImage& frame, double time) {
    show(frame, time);
    shownAt = time;
  };
  editor->seek(0.5);
  EXPECT_TRUE(processEventsUntil([&] { return shownAt == 0.5; }));
  editor->player().onFrame = show;
  EXPECT_TRUE(shotOf(editor->window()).save(testing::picturePath(QStringLiteral("video-editor.png"))));

  // Closing while playing stops the sound and empties the registry.
  editor->togglePlayback();
  ASSERT_TRUE(editor->isPlaying());
  QPointer<Editor> weak(editor);
  // The window manager closes the window that has the keyboard: the editor, as the user sees it, once the copy's
  // toast has come and the menu has gone.
  testing::OtherXClient windowManager;
  const auto editorWindow = xcb_window_t(editor->window()->winId());
  ASSERT_TRUE(processEventsUntil([&] {
    return editor->window()->isActiveWindow() && !QApplication::activePopupWidget() &&
           windowManager.activeWindow() == editorWindow;
  })) << "active: " << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "none")
      << ", the window manager's " << windowManager.activeWindow() << " (the editor's " << editorWindow << ")";
  ASSERT_TRUE(user({QStringLiteral("key"), QStringLiteral("alt+F4")}));
  EXPECT_TRUE(processEventsUntil([&] { return !weak; }))
      << "the window manager's active window: " << windowManager.activeWindow() << " (the editor's " << editorWindow << ")";
  EXPECT_TRUE(Editor::openEditors().empty());
}

TEST(VideoEditorWmTest, TheEditorWhileItLoads) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  installInterfaceServices();
  const QUuid id = fileTake(QStringLiteral("Loading"));
  ASSERT_FALSE(id.isNull());
  Editor* editor = Editor::open(id);
  ASSERT_NE(editor, nullptr);
  // Drawn before the load's result reaches the main thread.
  EXPECT_FALSE(editor->info());
  EXPECT_TRUE(shotOf(editor->window()).save(testing::picturePath(QStringLiteral("video-editor-loading.png"))));
  EXPECT_TRUE(processEventsUntil([&] { return editor->info().has_value(); }));
  editor->window()->close();
}

// The take of record() with a camera movie filed beside it, its events naming it.
QUuid fileWithCamera() {
  const auto [movie, recordedEvents] = record();
  const std::filesystem::path folder = movie.parent_path();
  const std::filesystem::path camera = folder / "camera.mp4";
  std::filesystem::remove(camera);
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=30:duration=12",
                                          "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                          QString::fromStdString(camera.string())});
  EXPECT_TRUE(processEventsUntil([&] { return ffmpeg.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
  EXPECT_EQ(ffmpeg.exitCode(), 0);
  std::optional<RecordingEvents> events = RecordingEvents::load(recordedEvents);
  EXPECT_TRUE(events);
  if (!events) return {};
  RecordingEvents::Camera recorded;
  recorded.file = QStringLiteral("camera.mp4");
  recorded.frame = RecordingEvents::Rect{440, 200, 150, 150};
  events->camera = recorded;
  const std::filesystem::path eventsFile = folder / "events-camera.json";
  EXPECT_TRUE(events->write(eventsFile));
  auto filed = CaptureStore::shared().addRecording({.fileURL = movie, .duration = seconds, .pixelSize = {640, 360},
                                                    .hasMicrophone = true, .eventsURL = eventsFile,
                                                    .cameraURL = camera},
                                                   QStringLiteral("Camera"), std::nullopt);
  EXPECT_TRUE(filed);
  return filed ? filed->id : QUuid();
}

// Where the camera bubble's middle is on the screen; none while it cannot be dragged.
std::optional<QPoint> bubbleOnScreen(Editor* editor) {
  VideoEditorStage* stage = editor->stage();
  const std::optional<QRectF> bubble = stage->bubbleRect();
  if (!bubble) return std::nullopt;
  const QRect picture = stage->pictureRect();
  const QSizeF canvas = stage->canvasSize();
  const QPointF at(picture.x() + picture.width() * bubble->center().x() / canvas.width(),
                   picture.y() + picture.height() * bubble->center().y() / canvas.height());
  return stage->mapToGlobal(at.toPoint());
}

QStringList moveTo(QPoint at) {
  return {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()), QString::number(at.y())};
}

TEST(VideoEditorWmTest, TheCameraBubbleDragsOnAPausedPreviewAndClickedControlsLeaveTheKeysToTheEditor) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  testing::PrivateSoundServer sound;
  ASSERT_TRUE(sound.ready()) << sound.log().toStdString();
  installInterfaceServices();
  const QUuid id = fileWithCamera();
  LibraryCollectionView* grid = videoe2e::historyShowing(id);
  ASSERT_NE(grid, nullptr);
  Editor* editor = videoe2e::openedFromTile(grid, id);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->hasCameraMedia());

  // Paused: the bubble dragged to near the top left corner snaps there and is stored. The pointer goes to where the
  // bubble shows once the window has its place on the desktop (the window manager may still move it).
  std::optional<QPoint> start;
  ASSERT_TRUE(processEventsUntil([&] {
    const std::optional<QPoint> seen = bubbleOnScreen(editor);
    if (!seen) return false;
    if (seen == start) return true;
    start = seen;
    return !user(moveTo(*start));
  }));
  const QSizeF canvas = editor->renderer().canvasSize();
  const QPointF corner = editor->edit().bubble->cornerCenter(VideoBubble::Corner::topLeft, canvas);
  const QRect picture = editor->stage()->pictureRect();
  const QPoint target = editor->stage()->mapToGlobal(
      QPoint(int(picture.x() + picture.width() * corner.x()) + 2, int(picture.y() + picture.height() * corner.y()) + 2));
  ASSERT_TRUE(user({QStringLiteral("mousedown"), QStringLiteral("1")}));
  ASSERT_TRUE(user(moveTo((*start + target) / 2)));
  ASSERT_TRUE(user(moveTo(target)));
  ASSERT_TRUE(user({QStringLiteral("mouseup"), QStringLiteral("1")}));
  ASSERT_TRUE(processEventsUntil([&] {
    const auto stored = VideoEdit::fromJson(CaptureStore::shared().videoEdit(id));
    return stored && stored->bubble && std::abs(stored->bubble->center.x() - corner.x()) < 1e-9 &&
           std::abs(stored->bubble->center.y() - corner.y()) < 1e-9;
  }));
  EXPECT_FALSE(editor->isPlaying()) << "a drag is no click";
  EXPECT_TRUE(shotOf(editor->window()).save(testing::picturePath(QStringLiteral("video-editor-bubble-e2e.png"))));

  // Playing, a press on the bubble is a click: it pauses.
  editor->togglePlayback();
  ASSERT_TRUE(editor->isPlaying());
  const QPoint bubble = editor->stage()->mapToGlobal(
      QPoint(int(picture.x() + picture.width() * corner.x()), int(picture.y() + picture.height() * corner.y())));
  ASSERT_TRUE(clickOn(bubble));
  EXPECT_TRUE(processEventsUntil([&] { return !editor->isPlaying(); }));

  // A click on the zoom slider's groove, right of its knob, zooms the timeline.
  QSlider* zoom = editor->timelineZoom();
  const double before = editor->timeline()->zoomLevel();
  ASSERT_TRUE(clickOn(zoom->mapToGlobal(QPoint(zoom->width() * 3 / 4, zoom->height() / 2))));
  EXPECT_TRUE(processEventsUntil([&] { return editor->timeline()->zoomLevel() > before; }));

  // After a click on "Even Out Voice", Space still plays.
  editor->selectTab(Editor::Tab::sound);
  auto* evenOut = editor->soundPane()->findChild<QAbstractButton*>(QStringLiteral("video.sound.evenOut"));
  ASSERT_NE(evenOut, nullptr);
  const bool evened = editor->edit().evensOutVoice;
  ASSERT_TRUE(clickOn(centreOf(evenOut)));
  ASSERT_TRUE(processEventsUntil([&] { return editor->edit().evensOutVoice != evened; }));
  ASSERT_TRUE(user({QStringLiteral("key"), QStringLiteral("space")}));
  EXPECT_TRUE(processEventsUntil([&] { return editor->isPlaying(); }));
  EXPECT_EQ(editor->edit().evensOutVoice, !evened) << "Space did not press the switch again";
  editor->window()->close();
}

// Where a horizontal slider's knob is on the screen.
QPoint knobOf(const QSlider* slider) {
  const int length = slider->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, slider);
  const int at = QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), slider->value(),
                                                 slider->width() - length);
  return slider->mapToGlobal(QPoint(at + length / 2, slider->height() / 2));
}

TEST(VideoEditorWmTest, TheCaptionsPaneFollowsPlaybackAndTheEdit) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  testing::PrivateSoundServer sound;
  ASSERT_TRUE(sound.ready()) << sound.log().toStdString();
  installInterfaceServices();
  const QUuid id = fileTake(QStringLiteral("Spoken"));
  ASSERT_FALSE(id.isNull());
  RecordingCaptions captions;
  captions.language = QStringLiteral("en-US");
  captions.lines = {{0.5, 2.5, {"One"}}, {3, 5, {"Two"}}, {5.5, 7.5, {"Three"}}, {8, 10, {"Four"}}};
  ASSERT_TRUE(CaptureStoreCaptionLibrary(CaptureStore::shared()).setCaptions(captions, id));
  LibraryCollectionView* grid = videoe2e::historyShowing(id);
  ASSERT_NE(grid, nullptr);
  Editor* editor = videoe2e::openedFromTile(grid, id);
  ASSERT_NE(editor, nullptr);
  editor->selectTab(Editor::Tab::sound);
  VideoCaptionsPane* pane = editor->editing().captionsPane();
  ASSERT_TRUE(processEventsUntil([&] { return pane->lines()->lines().size() == 4; }));
  const auto selectedRow = [&]() -> std::optional<int> {
    const QModelIndexList rows = pane->lines()->table()->selectionModel()->selectedRows();
    return rows.size() == 1 ? std::optional<int>(rows.front().row()) : std::nullopt;
  };

  // Playing, the playhead's caption row is selected as each line comes.
  editor->togglePlayback();
  for (int row : {0, 1, 2}) EXPECT_TRUE(processEventsUntil([&] { return selectedRow() == row; })) << row;
  editor->togglePlayback();
  ASSERT_TRUE(processEventsUntil([] { return soundsPlaying() == 0; }));

  // "Light" clicked, then undone with Ctrl+Z; moving Text Size keeps the background Dark.
  auto* background = pane->findChild<SegmentedControl*>(QStringLiteral("video.captions.background"));
  auto* textSize = pane->findChild<QSlider*>(QStringLiteral("video.captions.size"));
  ASSERT_TRUE(background && textSize);
  // The pane sits at the end of the Sound tab: scrolled to, as a user would.
  for (QObject* up = textSize; up; up = up->parent())
    if (auto* area = qobject_cast<QScrollArea*>(up)) area->ensureWidgetVisible(background, 0, 120);
  ASSERT_TRUE(processEventsUntil([&] { return !background->visibleRegion().isEmpty() && !textSize->visibleRegion().isEmpty(); }));
  const auto style = [&] { return editor->edit().captions.value_or(VideoCaptionOptions{}).style; };
  ASSERT_EQ(style().appearance, CaptionStyle::Appearance::dark);
  ASSERT_TRUE(clickOn(centreOf(background->segment(1))));
  ASSERT_TRUE(processEventsUntil([&] { return style().appearance == CaptionStyle::Appearance::light; }));
  ASSERT_TRUE(user({QStringLiteral("key"), QStringLiteral("ctrl+z")}));
  ASSERT_TRUE(processEventsUntil([&] { return style().appearance == CaptionStyle::Appearance::dark; }));
  EXPECT_EQ(background->selectedSegment(), 0);
  const double size = style().size;
  ASSERT_TRUE(user(moveTo(knobOf(textSize))));
  ASSERT_TRUE(user({QStringLiteral("mousedown"), QStringLiteral("1")}));
  ASSERT_TRUE(user(moveTo(textSize->mapToGlobal(QPoint(textSize->width() + 20, textSize->height() / 2)))));
  ASSERT_TRUE(user({QStringLiteral("mouseup"), QStringLiteral("1")}));
  ASSERT_TRUE(processEventsUntil([&] { return style().size != size && !textSize->isSliderDown(); }));
  EXPECT_EQ(style().appearance, CaptionStyle::Appearance::dark) << "the undone Light did not come back";
  EXPECT_EQ(background->selectedSegment(), 0);
  editor->window()->close();
}

// The fault once seen here was the test's own: each read over the accessibility bus took seconds, and the 12 s take
// ran to its end while the knob was held. Read in this process, the drag's moments are exact.
TEST(VideoEditorWmTest, AVolumeSliderDraggedToItsLeftEndWhilePlayingIsHeardAndPlaybackGoesOn) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what this test and its launches set
  testing::PrivateSoundServer sound;
  ASSERT_TRUE(sound.ready()) << sound.log().toStdString();
  installInterfaceServices();
  const QUuid id = fileTake(QStringLiteral("Quieted"));
  ASSERT_FALSE(id.isNull());
  LibraryCollectionView* grid = videoe2e::historyShowing(id);
  ASSERT_NE(grid, nullptr);
  Editor* editor = videoe2e::openedFromTile(grid, id);
  ASSERT_NE(editor, nullptr);
  editor->selectTab(Editor::Tab::sound);
  auto* volume = editor->soundPane()->findChild<QSlider*>(QStringLiteral("video.sound.microphoneVolume"));
  ASSERT_NE(volume, nullptr);
  ASSERT_TRUE(processEventsUntil([&] { return !volume->visibleRegion().isEmpty(); }));

  editor->togglePlayback();
  ASSERT_TRUE(processEventsUntil([&] { return editor->currentTime() > 0.5 && soundsPlaying() == 1; }));
  const auto streams = [] { return playingSounds().value_or(QStringList{}).join(u' ').toStdString(); };
  const std::string stream = streams();
  EXPECT_GT(loudestHeardUntil([&] { return editor->currentTime() > 1.2; }), 0.1f) << "the tone plays";

  // The knob pressed, dragged past the slider's left end, held there and let go, once.
  ASSERT_TRUE(user(moveTo(knobOf(volume))));
  ASSERT_TRUE(user({QStringLiteral("mousedown"), QStringLiteral("1")}));
  ASSERT_TRUE(user(moveTo(volume->mapToGlobal(QPoint(volume->width() / 3, volume->height() / 2)))));
  ASSERT_TRUE(user(moveTo(volume->mapToGlobal(QPoint(-20, volume->height() / 2)))));
  ASSERT_TRUE(processEventsUntil([&] { return editor->edit().microphoneVolume == 0; }));
  const int steps = editor->history().count();
  // Held, it is heard once the sound already queued has played.
  const double silenced = editor->currentTime();
  ASSERT_TRUE(processEventsUntil([&] { return editor->currentTime() > silenced + 0.5; }));
  EXPECT_LT(loudestHeardUntil([&] { return editor->currentTime() > silenced + 1.2; }), 0.01f)
      << "the held knob is not heard";
  EXPECT_EQ(editor->history().count(), steps) << "a held knob records nothing";
  const double held = editor->currentTime();
  QElapsedTimer releasing;
  releasing.start();
  ASSERT_TRUE(user({QStringLiteral("mouseup"), QStringLiteral("1")}));
  ASSERT_TRUE(processEventsUntil([&] { return !volume->isSliderDown(); }));
  const double released = editor->currentTime();
  const double took = double(releasing.elapsed()) / 1000;

  // Released: one undo step, and the same stream plays on from where it was.
  EXPECT_EQ(editor->history().count(), steps + 1);
  EXPECT_EQ(editor->edit().microphoneVolume, 0);
  EXPECT_TRUE(editor->isPlaying()) << "playback stopped at " << released;
  // No faster than the clock: a release that took a while on a busy machine is no jump.
  EXPECT_GE(released, held);
  EXPECT_LE(released, held + took + 0.2) << "the playhead went from " << held << " to " << released << " in " << took
                                          << " s";
  EXPECT_TRUE(processEventsUntil([&] { return editor->currentTime() > released + 0.5; }));
  EXPECT_TRUE(editor->isPlaying());
  EXPECT_EQ(streams(), stream) << "playback restarted";
  editor->window()->close();
}

}  // namespace
}  // namespace pictavo
