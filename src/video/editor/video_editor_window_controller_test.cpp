#include "video/editor/video_editor_window_controller.h"

#include "capture/engine/recording/events/recording_events.h"
#include "capture/store/capture_store.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/label/label.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/private_sound_server.h"
#include "video/editor/video_editor_stage.h"
#include "video/editor/video_movie_preview.h"
#include "video/editor/video_preview_player.h"
#include "video/export/movie_export_test_support.h"
#include "video/export/video_still_frame.h"
#include "video/timeline/video_timeline_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using Editor = VideoEditorWindowController;

// A recording of `seconds` with one tone track, filed in the history.
QUuid fileRecording(const QString& name, exporttest::RecordingSpec spec = {.seconds = 3}) {
  const fs::path work = AppPaths::caches() / "editor-test";
  fs::create_directories(work);
  const QString movie = QString::fromStdString((work / (name.toStdString() + ".mp4")).string());
  EXPECT_TRUE(exporttest::makeRecording(movie, spec));
  auto filed = CaptureStore::shared().addRecording(
      {.fileURL = movie.toStdString(), .duration = spec.seconds, .pixelSize = {320, 180}, .hasMicrophone = true},
      name, std::nullopt);
  EXPECT_TRUE(filed.has_value());
  return filed ? filed->id : QUuid();
}

Editor* openLoaded(const QUuid& id) {
  Editor* editor = Editor::open(id);
  if (!editor) return nullptr;
  EXPECT_TRUE(processEventsUntil([&] { return editor->info() || editor->loadError(); }));
  return editor;
}

void close(Editor* editor) {
  QPointer<Editor> weak(editor);
  editor->window()->close();
  processEventsUntil([&] { return !weak; });
}

TEST(VideoEditorWindowController, OpensOneEditorPerRecordingAndLoadsIt) {
  const QUuid id = fileRecording(QStringLiteral("Opened"));
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(Editor::open(id), editor);
  EXPECT_EQ(Editor::openEditors().size(), 1u);
  ASSERT_TRUE(editor->info());
  EXPECT_NEAR(editor->timeline()->duration(), 3, 0.1);
  EXPECT_TRUE(editor->subtitle()->text().startsWith(QStringLiteral("Original 00:03")));
  EXPECT_EQ(editor->title(), QStringLiteral("Opened"));
  // A first opening fills the zooms (none without events) and stores the edit.
  ASSERT_TRUE(editor->edit().zooms.has_value());
  EXPECT_EQ(VideoEdit::fromJson(CaptureStore::shared().videoEdit(id)), editor->edit());
  close(editor);
  EXPECT_TRUE(Editor::openEditors().empty());
}

TEST(VideoEditorWindowController, AMissingRecordingOpensNothing) {
  const QUuid id = fileRecording(QStringLiteral("Missing"));
  fs::remove(*CaptureStore::shared().mediaURL(id));
  EXPECT_EQ(Editor::open(id), nullptr);
  EXPECT_TRUE(Editor::openEditors().empty());
}

TEST(VideoEditorWindowController, AMovieWithoutPictureSaysItCannotBePlayed) {
  const QUuid id = fileRecording(QStringLiteral("Silent"), {.seconds = 2, .video = false});
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(editor->info());
  EXPECT_TRUE(editor->loadError());
  EXPECT_EQ(editor->previewMessage()->text(), QStringLiteral("This recording can't be played."));
  EXPECT_TRUE(editor->subtitle()->text().isEmpty());
  close(editor);
}

TEST(VideoEditorWindowController, EachCommittedChangeIsOneUndoStepAndWrittenAtOnce) {
  const QUuid id = fileRecording(QStringLiteral("Undo"));
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  const VideoEdit before = editor->edit();
  VideoEdit trimmed = before;
  trimmed.start = 1;
  editor->editChanged(trimmed, QStringLiteral("Trim"));
  EXPECT_EQ(editor->history().count(), 1);
  EXPECT_EQ(VideoEdit::fromJson(CaptureStore::shared().videoEdit(id))->start, 1);
  // The same edit again records nothing.
  editor->editChanged(editor->edit());
  EXPECT_EQ(editor->history().count(), 1);

  editor->history().undo();
  EXPECT_EQ(editor->edit(), before);
  EXPECT_EQ(VideoEdit::fromJson(CaptureStore::shared().videoEdit(id)), before);
  editor->history().redo();
  EXPECT_EQ(editor->edit().start, 1);
  EXPECT_EQ(VideoEdit::fromJson(CaptureStore::shared().videoEdit(id))->start, 1);
  close(editor);
}

TEST(VideoEditorWindowController, FollowsTheHistoryAndClosesOnlyWhenTheRecordingIsGone) {
  const QUuid id = fileRecording(QStringLiteral("Synced"));
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  VideoEdit outside = editor->edit();
  outside.mutesMicrophone = true;
  ASSERT_TRUE(CaptureStore::shared().setVideoEdit(outside.toJson(), id));
  EXPECT_TRUE(editor->edit().mutesMicrophone);
  EXPECT_EQ(editor->history().count(), 1);

  // An entry that does not read for a moment is not a deleted recording.
  const fs::path metadata = CaptureStore::shared().folderURL(id) / "metadata.json";
  const fs::path aside = metadata.string() + ".aside";
  fs::rename(metadata, aside);
  NotificationCenter::defaultCenter().post(CaptureStore::changedNotification, {},
                                           {{CaptureStore::changedIDsKey, QVariant::fromValue(QList<QUuid>{id})}});
  EXPECT_FALSE(editor->isClosed());
  fs::rename(aside, metadata);

  QPointer<Editor> weak(editor);
  ASSERT_TRUE(CaptureStore::shared().delete_(id));
  EXPECT_TRUE(processEventsUntil([&] { return !weak; }));
  EXPECT_TRUE(Editor::openEditors().empty());
}

TEST(VideoEditorWindowController, PlaysOnThroughTheClockAndPauses) {
  const QUuid id = fileRecording(QStringLiteral("Played"));
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  QImage first;
  ASSERT_TRUE(processEventsUntil([&] { return !(first = editor->playerView()->image()).isNull(); }));
  editor->togglePlayback();
  EXPECT_TRUE(editor->isPlaying());
  EXPECT_TRUE(processEventsUntil([&] { return editor->currentTime() > 0.5; }));
  EXPECT_NE(editor->playerView()->image(), first);
  editor->togglePlayback();
  EXPECT_FALSE(editor->isPlaying());
  const double paused = editor->currentTime();
  processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(editor->currentTime(), paused);
  // Played to the end, it stops at the end of what is kept; play starts over from the start.
  editor->seek(2.9);
  editor->togglePlayback();
  EXPECT_TRUE(processEventsUntil([&] { return !editor->isPlaying(); }));
  EXPECT_NEAR(editor->currentTime(), 3, 0.05);
  editor->togglePlayback();
  EXPECT_LT(editor->currentTime(), 0.5);
  close(editor);
}

TEST(VideoEditorWindowController, SeeksWithinTheRecording) {
  const QUuid id = fileRecording(QStringLiteral("Seeking"));
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  struct Row {
    double asked;
    double lands;
  };
  for (const Row& row : std::initializer_list<Row>{{-1, 0}, {std::nan(""), 0}, {1.5, 1.5}, {60, editor->info()->duration}}) {
    editor->seek(row.asked);
    EXPECT_DOUBLE_EQ(editor->currentTime(), row.lands) << row.asked;
    EXPECT_DOUBLE_EQ(editor->timeline()->playhead(), row.lands) << row.asked;
  }
  close(editor);
}

TEST(VideoEditorWindowController, ATypedTitleRenamesTheEntry) {
  const QUuid id = fileRecording(QStringLiteral("Named"));
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  editor->titleField()->setText(QStringLiteral("   "));
  editor->commitTitle();
  EXPECT_EQ(editor->titleField()->text(), QStringLiteral("Named"));
  editor->titleField()->setText(QStringLiteral("  Demo take  "));
  editor->commitTitle();
  EXPECT_EQ(editor->title(), QStringLiteral("Demo take"));
  EXPECT_EQ(editor->window()->windowTitle(), QStringLiteral("Demo take"));
  EXPECT_EQ(CaptureStore::shared().entry(id)->title, QStringLiteral("Demo take"));
  close(editor);
}

TEST(VideoEditorWindowController, CopyFramePutsTheStillOfThePlayheadOnTheClipboard) {
  const QUuid id = fileRecording(QStringLiteral("Copied"));
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  editor->seek(1.2);
  bool copied = false;
  editor->frameCopied = [&] { copied = true; };
  editor->copyFrame();
  ASSERT_TRUE(processEventsUntil([&] { return copied; }));
  const QImage pasted = QImage::fromData(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/png")));
  const auto still = VideoExport::renderStill(editor->videoURL(), editor->edit(), editor->events(),
                                              editor->exportSettings().resolution, editor->exportSettings().codec,
                                              editor->exportSettings().framesPerSecond, 1.2);
  ASSERT_TRUE(still);
  EXPECT_EQ(pasted.convertToFormat(QImage::Format_ARGB32), still->convertToFormat(QImage::Format_ARGB32));
  close(editor);
}

TEST(VideoEditorWindowController, TheDefaultLookIsStoredWithoutItsPhoneFrame) {
  AppSettings& settings = AppSettings::shared();
  VideoLook look;
  look.padding = 0.1;
  look.device = VideoDevice{QStringLiteral("iPhone"), QStringLiteral("silver")};
  VideoLook stored = look;
  stored.device.reset();
  Editor::saveDefaultLook(stored, settings);
  EXPECT_EQ(Editor::defaultLook(settings), stored);
  // The default look itself, or none, removes the entry.
  Editor::saveDefaultLook(VideoLook{}, settings);
  EXPECT_EQ(Editor::defaultLook(settings), std::nullopt);
  settings.defaults().set(QByteArray("{not json"), QStringLiteral("Orbeni.DefaultVideoLook"));
  EXPECT_EQ(Editor::defaultLook(settings), std::nullopt);
  Editor::saveDefaultLook(std::nullopt, settings);
}

TEST(VideoEditorWindowController, AWindowWithoutASavedFrameTakesMostOfTheScreen) {
  struct Row {
    QRect visible;
    QRect placed;
  };
  const QSize minimum(1000, 680);
  for (const Row& row : std::initializer_list<Row>{
           {QRect(0, 0, 1440, 900), QRect(72, 45, 1296, 810)},
           {QRect(0, 0, 2560, 1400), QRect(178, 70, 2205, 1260)},
           {QRect(0, 0, 900, 600), QRect(0, 0, 900, 600)},
       })
    EXPECT_EQ(Editor::placedFrame(row.visible, minimum), row.placed) << row.visible.width();
}

TEST(VideoEditorStage, ThePictureFillsTheStageWithinItsMargins) {
  EXPECT_EQ(VideoEditorStage::pictureRect(QSizeF(1000, 600), QSizeF(16, 9)), QRect(28, 34, 944, 532));
  const QRect tall = VideoEditorStage::pictureRect(QSizeF(1000, 600), QSizeF(9, 16));
  EXPECT_EQ(tall.height(), 552);
  EXPECT_NEAR(tall.width(), 311, 1);
  EXPECT_NEAR(tall.center().x(), 500, 1);
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

TEST(VideoMoviePreview, PlaysTheMovieFromItsStart) {
  const QUuid id = fileRecording(QStringLiteral("Previewed"));
  VideoMoviePreview preview(*CaptureStore::shared().mediaURL(id));
  preview.resize(320, 180);
  ASSERT_TRUE(processEventsUntil([&] { return preview.player().isPlaying(); }));
  EXPECT_EQ(preview.sizeHint(), QSize(320, 180));
  EXPECT_TRUE(processEventsUntil([&] { return !preview.surface()->image().isNull() && preview.player().currentTime() > 0.3; }));
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

// The sink's monitor recorded while the editor plays, as interleaved stereo float samples.
class SinkRecorder {
 public:
  SinkRecorder() {
    recorder_.start(QStringLiteral("parec"), {QStringLiteral("--device=test.monitor"), QStringLiteral("--format=float32le"),
                                              QStringLiteral("--rate=48000"), QStringLiteral("--channels=2"),
                                              QStringLiteral("--latency-msec=20")});
    recorder_.waitForStarted(5000);
  }
  std::vector<float> stop() {
    recorder_.terminate();
    recorder_.waitForFinished(5000);
    const QByteArray bytes = recorder_.readAllStandardOutput();
    std::vector<float> samples(std::size_t(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
  }

 private:
  QProcess recorder_;
};

// The tone's frequency where the left channel is loud, from its upward zero crossings.
double toneFrequency(const std::vector<float>& samples) {
  std::size_t first = samples.size(), last = 0;
  for (std::size_t i = 0; i < samples.size(); i += 2)
    if (std::abs(samples[i]) > 0.05) {
      first = std::min(first, i);
      last = i;
    }
  if (last <= first + 48000) return 0;
  int crossings = 0;
  for (std::size_t i = first + 2; i <= last; i += 2)
    if (samples[i - 2] < 0 && samples[i] >= 0) ++crossings;
  return crossings / (double(last - first) / 2 / 48000);
}

bool soundStreamsPlaying() {
  QProcess list;
  list.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
  return list.waitForFinished(3000) && !list.readAllStandardOutput().trimmed().isEmpty();
}

TEST(VideoEditorPlayback, PlaysTheSoundInPitchAtEverySpeed) {
  testing::PrivateSoundServer sound;
  ASSERT_TRUE(sound.ready()) << sound.log().toStdString();
  const QUuid id = fileRecording(QStringLiteral("Heard"), {.seconds = 6});
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  for (int speed : {1, 2}) {
    editor->setPlaybackSpeed(speed);
    editor->seek(0);
    SinkRecorder recorder;
    editor->togglePlayback();
    ASSERT_TRUE(processEventsUntil([&] { return editor->currentTime() > 2.5; }));
    editor->togglePlayback();
    const std::vector<float> heard = recorder.stop();
    // The recording's first track is a 440 Hz tone: faster playback keeps it there.
    EXPECT_NEAR(toneFrequency(heard), 440, 15) << "speed index " << speed;
  }
  // Closing while playing stops the sound at once.
  editor->togglePlayback();
  ASSERT_TRUE(processEventsUntil([] { return soundStreamsPlaying(); }));
  close(editor);
  EXPECT_FALSE(soundStreamsPlaying());
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

TEST(VideoEditorWindowController, AMovieWhosePictureCannotBeReadSaysItCannotBePlayed) {
  const QUuid id = fileRecording(QStringLiteral("Damaged"), {.seconds = 3});
  const fs::path movie = *CaptureStore::shared().mediaURL(id);
  // The header stays (its facts read), the picture data goes.
  const fs::path whole = movie.string() + ".whole.mp4";
  ASSERT_TRUE(exporttest::ffmpeg({QStringLiteral("-y"), QStringLiteral("-i"), QString::fromStdString(movie.string()),
                                  QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-movflags"),
                                  QStringLiteral("+faststart"), QString::fromStdString(whole.string())})
                  .exitCode == 0);
  fs::rename(whole, movie);
  QFile file(QString::fromStdString(movie.string()));
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  const QByteArray bytes = file.readAll();
  const qsizetype data = bytes.indexOf("mdat");
  ASSERT_GT(data, 0);
  file.seek(data + 4);
  file.write(QByteArray(bytes.size() - data - 4, '\0'));
  file.close();

  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->info());
  EXPECT_TRUE(processEventsUntil([&] { return editor->previewMessage()->isVisibleTo(editor->window()); }));
  EXPECT_EQ(editor->previewMessage()->text(), QStringLiteral("This recording can't be played."));
  close(editor);
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

// Events with three clicks beside the movie of a filed recording.
QUuid fileRecordingWithClicks(const QString& name) {
  const fs::path work = AppPaths::caches() / "editor-test";
  fs::create_directories(work);
  const QString movie = QString::fromStdString((work / (name.toStdString() + ".mp4")).string());
  EXPECT_TRUE(exporttest::makeRecording(movie, {.seconds = 6}));
  RecordingEvents events(6, 30, {}, {}, std::nullopt);
  events.source.videoSize = {320, 180};
  events.source.frame = {0, 0, 320, 180};
  for (double t : {1.0, 3.0, 5.0}) events.clicks.push_back({t, 160, 90, RecordingEvents::MouseButton::left, t + 0.1, 1});
  const fs::path eventsFile = work / (name.toStdString() + ".events.json");
  EXPECT_TRUE(events.write(eventsFile));
  auto filed = CaptureStore::shared().addRecording(
      {.fileURL = movie.toStdString(), .duration = 6, .pixelSize = {320, 180}, .hasMicrophone = true,
       .eventsURL = eventsFile},
      name, std::nullopt);
  EXPECT_TRUE(filed.has_value());
  return filed ? filed->id : QUuid();
}

TEST(VideoEditorWindowController, OnlyAFirstOpeningTakesTheDefaultsOfNewEdits) {
  VideoLook look;
  look.background = QStringLiteral("ocean");
  look.padding = 0.1;
  Editor::saveDefaultLook(look, AppSettings::shared());
  const QUuid id = fileRecordingWithClicks(QStringLiteral("First"));
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->edit().zooms);
  EXPECT_FALSE(editor->edit().zooms->empty());  // made from the clicks
  EXPECT_EQ(editor->edit().look, look);
  EXPECT_TRUE(editor->edit().evensOutVoice);
  // Reopened, the stored edit stands, even against a newer default look and emptied zooms.
  VideoEdit changed = editor->edit();
  changed.zooms = std::vector<VideoZoom>{};
  editor->editChanged(changed);
  close(editor);
  VideoLook newer = look;
  newer.background = QStringLiteral("forest");
  Editor::saveDefaultLook(newer, AppSettings::shared());
  editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->edit().zooms, std::vector<VideoZoom>{});
  EXPECT_EQ(editor->edit().look, look);
  close(editor);
  Editor::saveDefaultLook(std::nullopt, AppSettings::shared());
}

TEST(VideoEditorWindowController, UsingTheLookForNewRecordingsLeavesThePhoneFrameBehind) {
  const QUuid id = fileRecording(QStringLiteral("Framed"));
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  struct Row {
    std::optional<QString> background;
    std::optional<VideoLook> stored;
  };
  VideoLook withBackdrop;
  withBackdrop.background = QStringLiteral("sunset");
  for (const Row& row : std::initializer_list<Row>{{QStringLiteral("sunset"), withBackdrop}, {std::nullopt, std::nullopt}}) {
    VideoEdit edit = editor->edit();
    edit.look = VideoLook{};
    edit.look->background = row.background;
    edit.look->device = VideoDevice{QStringLiteral("iPhone"), QStringLiteral("silver")};
    editor->editChanged(edit);
    editor->useLookForNewRecordings();
    EXPECT_EQ(Editor::defaultLook(AppSettings::shared()), row.stored);
  }
  close(editor);
}

}  // namespace
}  // namespace pictavo
