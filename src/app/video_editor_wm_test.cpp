// The video editor on a desktop with a window manager, used as a user uses it (xdotool through XTest): a recording
// of our movie writer filed in the history opens from its History tile; it plays with its sound on a null sink,
// scrubs, copies a frame that xclip reads back, takes a typed name, plays in Quick Look and stops when closed.
// Pictures: build/test/video-editor.png (paused, with a look) and video-editor-loading.png.
#include "app/interface_services.h"
#include "app/shell_services.h"
#include "app/test_pictures.h"
#include "app/video_editor_e2e_support.h"
#include "capture/delivery/quickpanel/quick_look_window.h"
#include "capture/engine/recording/events/recording_events.h"
#include "capture/engine/recording/recording_writer.h"
#include "capture/store/capture_store.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/label/label.h"
#include "imagelib/bridge/image_compression.h"
#include "library/library_collection_view.h"
#include "library/library_page.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/private_sound_server.h"
#include "video/editor/video_editor_stage.h"
#include "video/editor/video_editor_window_controller.h"
#include "video/editor/video_movie_preview.h"
#include "video/editor/video_preview_player.h"
#include "video/export/video_still_frame.h"
#include "video/timeline/video_editor_chrome.h"
#include "video/timeline/video_timeline_view.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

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

QImage shotOf(QWidget* window) { return window->grab().toImage(); }

TEST(VideoEditorWmTest, ARecordingFromTheHistoryPlaysScrubsCopiesAndRenames) {
  testing::PrivateSoundServer sound;
  ASSERT_TRUE(sound.ready()) << sound.log().toStdString();
  installInterfaceServices();
  const auto [movie, eventsFile] = record();
  auto filed = CaptureStore::shared().addRecording(
      {.fileURL = movie, .duration = seconds, .pixelSize = {640, 360}, .hasMicrophone = true, .eventsURL = eventsFile},
      QStringLiteral("Take"), std::nullopt);
  ASSERT_TRUE(filed);
  const QUuid id = filed->id;

  // History, then a double-click on the recording's tile.
  LibraryCollectionView* grid = videoe2e::historyShowing(id);
  ASSERT_NE(grid, nullptr);
  QWidget* tileArea = grid->viewport();
  Editor* editor = videoe2e::openedFromTile(grid, id);
  ASSERT_NE(editor, nullptr);

  // The filmstrip and the waveform fill in.
  VideoTimelineView* timeline = editor->timeline();
  EXPECT_TRUE(processEventsUntil([&] { return timeline->frames().size() == 14 && timeline->microphone(); }));

  // Play runs the time label on and changes the picture; a second click pauses.
  QImage still;
  ASSERT_TRUE(processEventsUntil([&] { return !(still = editor->playerView()->image()).isNull(); }));
  const QString before = editor->timeLabel()->text();
  ASSERT_TRUE(clickOn(centreOf(editor->playButton())));
  EXPECT_TRUE(processEventsUntil([&] { return editor->currentTime() > 1.5; }));
  EXPECT_NE(editor->timeLabel()->text(), before);
  EXPECT_NE(editor->playerView()->image(), still);
  ASSERT_TRUE(clickOn(centreOf(editor->playButton())));
  EXPECT_TRUE(processEventsUntil([&] { return !editor->isPlaying(); }));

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

  // A typed title renames the history entry.
  ASSERT_TRUE(clickOn(centreOf(editor->titleField())));
  ASSERT_TRUE(user({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
  ASSERT_TRUE(user({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("Demo take")}));
  ASSERT_TRUE(user({QStringLiteral("key"), QStringLiteral("Return")}));
  EXPECT_TRUE(processEventsUntil([&] { return CaptureStore::shared().entry(id)->title == QStringLiteral("Demo take"); }));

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
  ASSERT_TRUE(user({QStringLiteral("key"), QStringLiteral("alt+F4")}));
  EXPECT_TRUE(processEventsUntil([&] { return !weak; }));
  EXPECT_TRUE(Editor::openEditors().empty());

  // Space on its History tile plays it in Quick Look.
  grid->window()->activateWindow();
  ASSERT_TRUE(clickOn(tileArea->mapToGlobal(grid->visualRect(id).center())));
  ASSERT_TRUE(user({QStringLiteral("key"), QStringLiteral("space")}));
  VideoMoviePreview* preview = nullptr;
  EXPECT_TRUE(processEventsUntil([&] {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* look = qobject_cast<QuickLookWindow*>(window); look && look->isVisible())
        preview = qobject_cast<VideoMoviePreview*>(look->movieView());
    return preview && preview->player().isPlaying() && preview->player().currentTime() > 0.5;
  }));
  ASSERT_TRUE(user({QStringLiteral("key"), QStringLiteral("Escape")}));
}

TEST(VideoEditorWmTest, TheEditorWhileItLoads) {
  installInterfaceServices();
  const auto [movie, eventsFile] = record();
  auto filed = CaptureStore::shared().addRecording(
      {.fileURL = movie, .duration = seconds, .pixelSize = {640, 360}, .hasMicrophone = true, .eventsURL = eventsFile},
      QStringLiteral("Loading"), std::nullopt);
  ASSERT_TRUE(filed);
  Editor* editor = Editor::open(filed->id);
  ASSERT_NE(editor, nullptr);
  // Drawn before the load's result reaches the main thread.
  EXPECT_FALSE(editor->info());
  EXPECT_TRUE(shotOf(editor->window()).save(testing::picturePath(QStringLiteral("video-editor-loading.png"))));
  EXPECT_TRUE(processEventsUntil([&] { return editor->info().has_value(); }));
  editor->window()->close();
}

}  // namespace
}  // namespace pictavo
