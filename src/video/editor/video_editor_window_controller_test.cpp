#include "foundation/widgets/layout/accessibility_audit.h"
#include "video/editor/video_editor_window_controller.h"

#include "capture/engine/recording/events/recording_events.h"
#include "app/test_pictures.h"
#include "capture/store/capture_store.h"
#include "captions/recording_caption_library.h"
#include "foundation/widgets/buttons/segmented_control.h"
#include "video/inspector/video_slider_row.h"
#include "foundation/settings/app_settings.h"
#include "imagelib/bridge/image_compression.h"
#include "foundation/widgets/buttons/switch_control.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "media/export/movie_export_test_support.h"
#include "media/export/gif_export.h"
#include "media/export/video_still_frame.h"
#include "foundation/media_work/media_work.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/private_sound_server.h"
#include "video/captions/video_caption_lines.h"
#include "video/captions/video_caption_overlay.h"
#include "video/captions/video_captions_pane.h"
#include "video/editor/editing/video_editor_voice.h"
#include "video/editor/video_editor_editing_host.h"
#include "video/timeline/video_editor_format.h"
#include "media/export/video_edit_export.h"
#include "video/editor/editing/video_export_pane.h"
#include "video/editor/video_editor_stage.h"
#include "video/editor/video_movie_preview.h"
#include "video/editor/video_preview_player.h"
#include "video/editor/video_title_field.h"
#include "video/inspector/video_sound_pane.h"
#include "video/timeline/timeline_test_support.h"
#include "video/timeline/video_timeline_view.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSlider>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <numeric>
#include <set>
#include <optional>

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using Editor = VideoEditorWindowController;
using timelinetest::segment;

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

TEST(VideoEditorWindowController, ThePreviewIsDrawnAtTheSizeTheStageSettlesOn) {
  const QUuid id = fileRecording(QStringLiteral("Resized"));
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  // The stage is laid out after the window has been resized: a preview sized from the window's own resize drew at
  // the stage's old size and was blown up, blurred.
  const auto follows = [&] {
    return editor->player().displaySize() ==
           editor->stage()->pictureRect().size() * editor->window()->devicePixelRatioF();
  };
  for (const QSize size : {QSize(1300, 900), QSize(1100, 760)}) {
    editor->window()->resize(size);
    EXPECT_TRUE(processEventsUntil([&] { return editor->stage()->width() > 0 && follows(); })) << size.width();
  }
  close(editor);
}

TEST(VideoEditorWindowController, ThePreviewPlaysTheNoiseReducedVoiceOnceItIsMade) {
  const QUuid id = fileRecording(QStringLiteral("Noisy"));
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  const fs::path recorded = *CaptureStore::shared().mediaURL(id);
  const auto heard = [&] {
    const auto& item = editor->player().item();
    return item && !item->audioSources.empty() ? item->audioSources.front().file : fs::path();
  };
  EXPECT_EQ(heard(), recorded);
  editor->soundPane()->onReduceNoise(true);
  EXPECT_TRUE(processEventsUntil([&] { return heard().string().ends_with(".voice.m4a"); }, std::chrono::seconds(90)));
  editor->soundPane()->onReduceNoise(false);
  EXPECT_TRUE(processEventsUntil([&] { return heard() == recorded; }));
  close(editor);
}

// Undo and redo of an edit that leaves both voice switches as they were keep the finished voice work: the same
// noise-reduced voice plays and its loudness is not measured again. Undoing the switch itself stops using it.
TEST(VideoEditorWindowController, UndoAndRedoKeepFinishedVoiceWork) {
  const QUuid id = fileRecording(QStringLiteral("Kept voice"));
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->edit().evensOutVoice);
  const VideoEditorVoice& voice = editor->editing().voice();
  editor->soundPane()->onReduceNoise(true);
  ASSERT_TRUE(processEventsUntil([&] { return voice.hasDenoisedVoice() && voice.loudness() && !voice.isMeasuring(); },
                                 std::chrono::seconds(90)));
  const auto made = voice.denoisedVoice();
  const auto loudness = voice.loudness();
  VideoEdit trimmed = editor->edit();
  trimmed.start = 1;
  editor->editChanged(trimmed, QStringLiteral("Trim"));
  const auto kept = [&](const char* step) {
    SCOPED_TRACE(step);
    EXPECT_FALSE(voice.isReducing());
    EXPECT_FALSE(voice.isMeasuring());
    EXPECT_EQ(voice.denoisedVoice(), made);
    EXPECT_EQ(voice.loudness(), loudness);
  };
  editor->history().undo();
  EXPECT_EQ(editor->edit().start, 0);
  kept("undo");
  editor->history().redo();
  EXPECT_EQ(editor->edit().start, 1);
  kept("redo");

  editor->history().undo();
  editor->history().undo();
  EXPECT_FALSE(editor->edit().reducesNoise);
  EXPECT_FALSE(voice.hasDenoisedVoice());
  close(editor);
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
  // The clock runs ahead of the pictures on a busy machine: a later frame is shown once it is drawn.
  EXPECT_TRUE(processEventsUntil([&] { return editor->playerView()->image() != first; }));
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
  // A name longer than the field keeps its start and its end on show.
  editor->titleField()->setText(QStringLiteral("Quarterly review ") + QString(200, u'x') + QStringLiteral(" final cut"));
  const QString shown = static_cast<VideoTitleField*>(editor->titleField())->shownText();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Quarterly")) && shown.endsWith(QStringLiteral("final cut"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("…")));
  close(editor);
}

TEST(VideoEditorWindowController, CopyFramePutsTheStillOfThePlayheadOnTheClipboard) {
  const QUuid id = fileRecording(QStringLiteral("Copied"));
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  editor->seek(1.2);
  // As copied: no smaller recompressed picture replaces it later.
  CompressionSettings::setCompressImages(AppSettings::shared(), false);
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


TEST(VideoMoviePreview, PlaysTheMovieFromItsStart) {
  const QUuid id = fileRecording(QStringLiteral("Previewed"));
  VideoMoviePreview preview(*CaptureStore::shared().mediaURL(id));
  preview.resize(320, 180);
  ASSERT_TRUE(processEventsUntil([&] { return preview.player().isPlaying(); }));
  EXPECT_EQ(preview.sizeHint(), QSize(320, 180));
  EXPECT_TRUE(processEventsUntil([&] { return !preview.surface()->image().isNull() && preview.player().currentTime() > 0.3; }));
}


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
    std::vector<float> samples;
    takeInto(samples);
    return samples;
  }
  // What the recorder has sent so far, appended to `samples` (whole samples only).
  void takeInto(std::vector<float>& samples) {
    pending_ += recorder_.readAllStandardOutput();
    const std::size_t count = std::size_t(pending_.size()) / sizeof(float);
    if (count == 0) return;
    const std::size_t at = samples.size();
    samples.resize(at + count);
    std::memcpy(samples.data() + at, pending_.constData(), count * sizeof(float));
    pending_.remove(0, qsizetype(count * sizeof(float)));
  }

 private:
  QProcess recorder_;
  QByteArray pending_;
};

// A change that silences the sound is heard from the sound server's next piece on: what it and the monitor
// already hold plays out first, later on a busy machine. Once half a second is quiet, the playback goes on quiet
// for another second.
void expectSilenceWhilePlaying(const Editor& editor, SinkRecorder& recorder) {
  std::vector<float> heard;
  constexpr std::size_t halfSecond = 48000;  // stereo samples
  const auto quietFrom = [&](std::size_t from) {
    return std::all_of(heard.begin() + std::ptrdiff_t(std::min(from, heard.size())), heard.end(),
                       [](float sample) { return std::abs(sample) < 0.01f; });
  };
  ASSERT_TRUE(processEventsUntil([&] {
    recorder.takeInto(heard);
    return !editor.isPlaying() || (heard.size() >= halfSecond && quietFrom(heard.size() - halfSecond));
  }));
  ASSERT_TRUE(editor.isPlaying()) << "no quiet half second heard before the playback ended";
  const std::size_t quietSince = heard.size();
  const double quietAt = editor.currentTime();
  ASSERT_TRUE(processEventsUntil([&] { return editor.currentTime() > quietAt + 1; }));
  EXPECT_TRUE(editor.isPlaying());
  recorder.takeInto(heard);
  EXPECT_GT(heard.size(), quietSince + halfSecond) << "the monitor stopped sending";
  EXPECT_TRUE(quietFrom(quietSince)) << "heard again";
}

// The tone's frequency where the left channel is loud, from the spacing of its upward zero crossings (the mean
// of the middle half): a gap the sound server leaves on a busy machine is one long spacing, not a lower pitch.
double toneFrequency(const std::vector<float>& samples) {
  std::size_t first = samples.size(), last = 0;
  for (std::size_t i = 0; i < samples.size(); i += 2)
    if (std::abs(samples[i]) > 0.05) {
      first = std::min(first, i);
      last = i;
    }
  if (last <= first + 48000) return 0;
  std::vector<double> spacings;
  std::optional<std::size_t> crossed;
  for (std::size_t i = first + 2; i <= last; i += 2) {
    if (!(samples[i - 2] < 0 && samples[i] >= 0)) continue;
    if (crossed) spacings.push_back(double(i - *crossed) / 2);
    crossed = i;
  }
  if (spacings.size() < 4) return 0;
  std::ranges::sort(spacings);
  const auto from = spacings.begin() + std::ptrdiff_t(spacings.size() / 4);
  const auto to = spacings.begin() + std::ptrdiff_t(spacings.size() * 3 / 4);
  return 48000 / (std::accumulate(from, to, 0.0) / double(to - from));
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
  // Closing while playing stops the sound: its stream ends as soon as the sound thread, which the window does
  // not wait for, sees the stop.
  editor->togglePlayback();
  ASSERT_TRUE(processEventsUntil([] { return soundStreamsPlaying(); }));
  close(editor);
  EXPECT_TRUE(processEventsUntil([] { return !soundStreamsPlaying(); }));
}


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

// The default look of new edits, a backdrop with padding, kept for the test and removed at its end.
struct KeptDefaultLook {
  VideoLook look = [] {
    VideoLook ocean;
    ocean.background = QStringLiteral("ocean");
    ocean.padding = 0.1;
    return ocean;
  }();
  KeptDefaultLook() { Editor::saveDefaultLook(look, AppSettings::shared()); }
  ~KeptDefaultLook() { Editor::saveDefaultLook(std::nullopt, AppSettings::shared()); }
};

TEST(VideoEditorWindowController, OnlyAFirstOpeningTakesTheDefaultsOfNewEdits) {
  const KeptDefaultLook kept;
  const VideoLook& look = kept.look;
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
}

// Qt's raster engine splits a large fill over its shared pool and waits for the parts: work that waits for a
// render must not hold that pool's threads, or the render and every paint of the interface wait for ever. A
// machine of one or two cores has one or two of them.
TEST(VideoEditorWindowController, ExportEstimatesLeaveQtsSharedPoolToThePainting) {
  struct OneSharedThread {
    int threads = QThreadPool::globalInstance()->maxThreadCount();
    OneSharedThread() { QThreadPool::globalInstance()->setMaxThreadCount(1); }
    ~OneSharedThread() { QThreadPool::globalInstance()->setMaxThreadCount(threads); }
  } oneThread;
  const KeptDefaultLook kept;
  const QUuid id = fileRecordingWithClicks(QStringLiteral("Estimated"));
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  editor->window()->show();
  // The estimate's render runs as media work, painted in the interface meanwhile.
  EXPECT_TRUE(processEventsUntil([] { return MediaWork::count() > 0; }, std::chrono::seconds(30)));
  EXPECT_TRUE(processEventsUntil([] { return MediaWork::count() == 0; }, std::chrono::seconds(60)))
      << "the estimate's render never ended";
  close(editor);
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


TEST(VideoEditorWindowController, TheTimelineZoomsBetweenTheWholeRecordingAndASecondAndAHalf) {
  const QUuid id = fileRecording(QStringLiteral("Zoomed"), {.seconds = 6});
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  VideoTimelineView* timeline = editor->timeline();
  ASSERT_DOUBLE_EQ(timeline->maximumZoom(), timeline->duration() / 1.5);
  // A screen reader reads a slider whose value is the zoom, not the track position behind it.
  QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(editor->timelineZoom());
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->role(), QAccessible::Slider);
  EXPECT_EQ(slider->text(QAccessible::Name), QStringLiteral("Timeline Zoom"));
  EXPECT_EQ(slider->text(QAccessible::Description), QStringLiteral("1.0×"));
  for (int i = 0; i < 5; ++i) editor->stepTimelineZoom(2.0);
  EXPECT_NEAR(timeline->visibleLength(), 1.5, 1e-6);
  EXPECT_EQ(editor->timelineZoom()->value(), 1000);
  EXPECT_EQ(slider->text(QAccessible::Description), QStringLiteral("4.0×"));
  ASSERT_NE(slider->valueInterface(), nullptr);
  EXPECT_DOUBLE_EQ(slider->valueInterface()->currentValue().toDouble(), timeline->maximumZoom());
  EXPECT_DOUBLE_EQ(slider->valueInterface()->minimumValue().toDouble(), 1.0);
  for (int i = 0; i < 5; ++i) editor->stepTimelineZoom(0.5);
  EXPECT_NEAR(timeline->visibleLength(), timeline->duration(), 1e-6);
  EXPECT_EQ(editor->timelineZoom()->value(), 0);
  close(editor);
}

TEST(VideoEditorWindowController, MutingATrackTwiceLeavesTheEditAsItWasInTwoSteps) {
  const QUuid id = fileRecording(QStringLiteral("Muted"));
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  editor->microphoneMute()->click();
  EXPECT_TRUE(editor->edit().mutesMicrophone);
  EXPECT_EQ(editor->microphoneMute()->toolTip(), QStringLiteral("Unmute Microphone"));
  editor->microphoneMute()->click();
  EXPECT_FALSE(editor->edit().mutesMicrophone);
  EXPECT_EQ(editor->history().count(), 2);
  // The recording has no system sound: its mute cannot be pressed.
  EXPECT_FALSE(editor->systemMute()->isEnabled());
  close(editor);
}


TEST(VideoEditorWindowController, TrimsAtThePlayhead) {
  const QUuid id = fileRecording(QStringLiteral("Trimmed"), {.seconds = 6});
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  const double duration = editor->info()->duration;
  struct Row {
    const char* what;
    double start;
    std::optional<double> end;
    double playhead;
    void (Editor::*command)();
    double keptStart;
    double keptEnd;
  };
  for (const Row& row : std::initializer_list<Row>{
           {"start inside", 0, 4, 1.5, &Editor::setTrimStartAtPlayhead, 1.5, 4},
           {"start at the end clears the end", 0, 4, 4, &Editor::setTrimStartAtPlayhead, 4, duration},
           {"end inside", 1, std::nullopt, 3, &Editor::setTrimEndAtPlayhead, 1, 3},
           {"end at the start moves the start back", 2, std::nullopt, 2, &Editor::setTrimEndAtPlayhead, 0, 2},
           {"reset", 1, 3, 2, &Editor::resetTrim, 0, duration},
       }) {
    VideoEdit edit = editor->edit();
    edit.start = row.start;
    edit.end = row.end;
    editor->editChanged(edit);
    editor->seek(row.playhead);
    (editor->*row.command)();
    const VideoSourceRange kept = editor->edit().keptRange(duration);
    EXPECT_NEAR(kept.lower, row.keptStart, 1e-6) << row.what;
    EXPECT_NEAR(kept.upper, row.keptEnd, 1e-6) << row.what;
    EXPECT_EQ(VideoEdit::fromJson(CaptureStore::shared().videoEdit(id)), editor->edit()) << row.what;
  }
  // Reset Trim is offered only for a trimmed edit.
  const auto resetEnabled = [&] {
    std::unique_ptr<QMenu> menu(editor->makeTrimMenu());
    return menu->findChild<QAction*>(QStringLiteral("video.trim.reset"))->isEnabled();
  };
  EXPECT_FALSE(resetEnabled());
  editor->seek(2);
  editor->setTrimEndAtPlayhead();
  EXPECT_TRUE(resetEnabled());
  close(editor);
}

// A trim handle dragged in the window: before the release the Export tab's length already follows it, and after
// it the playhead stands where the handle was left (the new start, or the frame just before the new end).
TEST(VideoEditorWindowController, ATrimDragIsFollowedByTheExportLengthAndLeavesThePlayheadAtTheHandle) {
  const QUuid id = fileRecording(QStringLiteral("Dragged"), {.seconds = 6});
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  editor->window()->show();
  editor->selectTab(Editor::Tab::export_);
  VideoTimelineView& timeline = *editor->timeline();
  const VideoExportPane& pane = *editor->editing().exportPane();
  const double duration = editor->info()->duration;
  const auto shownLength = [&] {
    return pane.shown().estimateDetail.section(QStringLiteral(" · "), 0, 0).toStdString();
  };
  using timelinetest::dragTo;
  using timelinetest::press;
  using timelinetest::release;
  struct Row {
    const char* what;
    bool startHandle;
    double to;
    double playhead;  // where the playhead stands after the release
  };
  const Row rows[] = {
      {"the end handle", false, 4, 4 - timeline.frameStep()},
      {"the start handle", true, 2, 2},
  };
  constexpr double y = 50;  // the filmstrip, which holds no cut
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const double from = row.startHandle ? timeline.xForTime(editor->edit().start) - 6
                                        : timeline.xForTime(editor->edit().end.value_or(duration)) + 6;
    const double to = timeline.xForTime(row.to) + (row.startHandle ? -6 : 6);
    const std::string before = shownLength();
    press(timeline, {from, y}, Qt::ControlModifier);
    dragTo(timeline, {(from + to) / 2, y}, Qt::ControlModifier);
    dragTo(timeline, {to, y}, Qt::ControlModifier);
    EXPECT_NE(shownLength(), before);
    EXPECT_EQ(shownLength(),
              VideoEditorFormat::time(VideoEditExport::outputDuration(editor->edit(), duration), 1).toStdString())
        << "before the release";
    release(timeline, {to, y}, Qt::ControlModifier);
    const VideoSourceRange kept = editor->edit().keptRange(duration);
    EXPECT_NEAR(row.startHandle ? kept.lower : kept.upper, row.to, 0.02);
    EXPECT_NEAR(editor->currentTime(), row.startHandle ? kept.lower : std::max(kept.lower, kept.upper - timeline.frameStep()),
                1e-6);
    EXPECT_NEAR(editor->currentTime(), row.playhead, 0.02);
  }
  close(editor);
}

// Once GIF is chosen, a few frames of the recording are measured off the interface thread, and the estimate then
// comes within a quarter of the file those settings write, where the fixed cost a pixel misses it by far.
TEST(VideoEditorWindowController, AGIFEstimateFollowsTheFileItsSettingsWrite) {
  // A still screen with one moving window: its frames take far less than a test card's.
  const fs::path work = AppPaths::caches() / "editor-test";
  fs::create_directories(work);
  const QString movie = QString::fromStdString((work / "Estimated.mp4").string());
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {"-v", "error", "-y", "-f", "lavfi", "-i",
                "color=c=0x285a8c:s=320x180:r=30:d=3[b];color=c=white:s=60x40:r=30:d=3[w];[b][w]overlay=x='t*60':y=70",
                "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", movie});
  ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
  const auto filed = CaptureStore::shared().addRecording(
      {.fileURL = movie.toStdString(), .duration = 3, .pixelSize = {320, 180}}, QStringLiteral("Estimated"),
      std::nullopt);
  ASSERT_TRUE(filed.has_value());
  const QUuid id = filed->id;
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  editor->window()->show();
  editor->selectTab(Editor::Tab::export_);
  const VideoExportPane& pane = *editor->editing().exportPane();
  auto* format = pane.findChild<SegmentedControl*>(QStringLiteral("video.export.format"));
  ASSERT_NE(format, nullptr);
  format->segment(1)->click();
  const VideoExportSettings settings = editor->exportSettings();
  ASSERT_EQ(settings.format, RecordingFormat::gif);

  const fs::path gif = work / "Estimated.gif";
  VideoExportTask task;
  ASSERT_TRUE(VideoExport::writeGIF(editor->videoURL(), editor->edit(), editor->events(), settings.framesPerSecond,
                                    settings.resolution, gif, task, {}));
  const double written = double(fs::file_size(gif));
  const auto shownBytes = [&] {
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("([0-9.]+) (KB|MB)")).match(pane.shown().estimateValue);
    if (!match.hasMatch()) return 0.0;
    return match.captured(1).toDouble() * (match.captured(2) == QLatin1String("MB") ? 1e6 : 1e3);
  };
  const double fixed = double(settings.estimatedByteCount(editor->edit(), *editor->info()));
  EXPECT_FALSE(std::abs(fixed / written - 1) < 0.5) << fixed << " fixed, " << written << " written";
  EXPECT_TRUE(processEventsUntil([&] { return std::abs(shownBytes() / written - 1) < 0.25; }))
      << pane.shown().estimateValue.toStdString() << ", " << written << " written";
  close(editor);
}

TEST(VideoEditorWindowController, EditPointsAreTheDistinctBoundariesInOrder) {
  const QUuid id = fileRecording(QStringLiteral("Points"), {.seconds = 6});
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->editPoints(), (std::vector<double>{0, editor->info()->duration}));
  VideoEdit edit = editor->edit();
  edit.end = 5;
  VideoZoom zoom;
  zoom.start = 0;
  zoom.end = 2;
  edit.zooms = std::vector{zoom};
  VideoCut cut;
  cut.start = 3;
  cut.end = 3.5;
  edit.cuts = {cut};
  editor->editChanged(edit);
  EXPECT_EQ(editor->editPoints(), (std::vector<double>{0, 2, 3, 3.5, 5}));
  close(editor);
}


TEST(VideoEditorPlayback, MutingTheOnlyTrackSilencesThePlayingPreview) {
  testing::PrivateSoundServer sound;
  ASSERT_TRUE(sound.ready()) << sound.log().toStdString();
  const QUuid id = fileRecording(QStringLiteral("Silenced"), {.seconds = 8});
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  editor->togglePlayback();
  ASSERT_TRUE(processEventsUntil([&] { return editor->currentTime() > 1; }));
  SinkRecorder recorder;
  editor->toggleMute(RecordingAudioRole::microphone);
  expectSilenceWhilePlaying(*editor, recorder);
  close(editor);
}


TEST(VideoEditorWindowController, SelectingASegmentShowsItsTabAndBringsThePlayheadIntoIt) {
  const QUuid id = fileRecording(QStringLiteral("Selected"), {.seconds = 10});
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  VideoEdit edit = editor->edit();
  auto smooth = segment<VideoZoom>(1, 2);
  smooth.motion = VideoZoomMotion::smooth;
  auto instant = segment<VideoZoom>(3, 4);
  instant.motion = VideoZoomMotion::instant;
  edit.zooms = std::vector{smooth, instant};
  const auto speed = segment<VideoSpeed>(5, 6);
  edit.speeds = {speed};
  const auto shortMask = segment<VideoMask>(7, 7.6);
  const auto longMask = segment<VideoMask>(2, 6);
  edit.masks = {shortMask, longMask};
  const auto cut = segment<VideoCut>(8.5, 9);
  edit.cuts = {cut};
  editor->editChanged(edit);
  using Tab = Editor::Tab;
  struct Row {
    const char* what;
    double playhead;
    std::function<void()> select;
    double lands;
    Tab tab;
  };
  const std::vector<Row> rows{
      {"a smooth zoom is fully in after 1/2.5 of its second", 0, [&] { editor->selectZoom(smooth.id); }, 1.4, Tab::zoom},
      {"an instant zoom at once", 0, [&] { editor->selectZoom(instant.id); }, 3, Tab::zoom},
      {"a zoom the playhead is on stays", 4, [&] { editor->selectZoom(instant.id); }, 4, Tab::zoom},
      {"a speed-up from its start", 0, [&] { editor->selectSpeed(speed.id); }, 5, Tab::speed},
      {"a short mask from its middle", 0, [&] { editor->selectMask(shortMask.id); }, 7.3, Tab::mask},
      {"a long mask half a second in", 0, [&] { editor->selectMask(longMask.id); }, 2.5, Tab::mask},
      {"a mask's end is outside it", 6, [&] { editor->selectMask(longMask.id); }, 2.5, Tab::mask},
      {"a cut moves nothing", 0, [&] { editor->selectCut(cut.id); }, 0, Tab::look},
  };
  for (const Row& row : rows) {
    editor->selectTab(Tab::look);
    editor->seek(row.playhead);
    row.select();
    EXPECT_NEAR(editor->currentTime(), row.lands, 1e-6) << row.what;
    EXPECT_EQ(editor->currentTab(), row.tab) << row.what;
  }
  // One kind at a time, on the timeline too.
  editor->selectZoom(smooth.id);
  editor->selectMask(longMask.id);
  EXPECT_FALSE(editor->selectedZoomID);
  EXPECT_EQ(editor->timeline()->selectedMask(), longMask.id);
  EXPECT_FALSE(editor->timeline()->selectedZoom());
  // An id the edit does not hold selects nothing and leaves the others.
  editor->selectZoom(QUuid::createUuid());
  EXPECT_EQ(editor->selectedMaskID, longMask.id);
  close(editor);
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

// A filed recording whose events name a camera movie filed beside it.
QUuid fileRecordingWithCamera(const QString& name, const std::function<void(RecordingEvents&)>& more = {}) {
  const fs::path work = AppPaths::caches() / "editor-test" / name.toStdString();
  fs::create_directories(work);
  const QString movie = QString::fromStdString((work / "movie.mp4").string());
  EXPECT_TRUE(exporttest::makeRecording(movie, {.seconds = 4}));
  const fs::path camera = work / "camera.mp4";
  EXPECT_TRUE(exporttest::makeRecording(QString::fromStdString(camera.string()), {.seconds = 4, .audioTracks = 0}));
  RecordingEvents events(4, 30, {}, {}, std::nullopt);
  events.source.videoSize = {320, 180};
  events.source.frame = {0, 0, 320, 180};
  RecordingEvents::Camera recorded;
  recorded.file = QStringLiteral("camera.mp4");
  recorded.frame = RecordingEvents::Rect{200, 90, 60, 60};
  events.camera = recorded;
  if (more) more(events);
  const fs::path eventsFile = work / "events.json";
  EXPECT_TRUE(events.write(eventsFile));
  auto filed = CaptureStore::shared().addRecording({.fileURL = movie.toStdString(), .duration = 4,
                                                    .pixelSize = {320, 180}, .hasMicrophone = true,
                                                    .eventsURL = eventsFile, .cameraURL = camera},
                                                   name, std::nullopt);
  EXPECT_TRUE(filed.has_value());
  return filed ? filed->id : QUuid();
}

// Waits until every still asked for so far is drawn and shown (or dropped as stale).
bool settleStill() {
  auto drained = std::make_shared<bool>(false);
  VideoPreviewPlayer::posterQueue().async([drained] { MainQueue::async([drained] { *drained = true; }); });
  return processEventsUntil([&] { return *drained; });
}

void sendMouse(QWidget* widget, QEvent::Type type, QPointF at) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::MouseButtons(Qt::NoButton) : Qt::MouseButtons(Qt::LeftButton);
  QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// The camera bubble's middle on the stage, as the stage maps it.
std::optional<QPointF> bubbleOnStage(Editor* editor) {
  VideoEditorStage* stage = editor->stage();
  const std::optional<QRectF> bubble = stage->bubbleRect ? stage->bubbleRect() : std::nullopt;
  if (!bubble) return std::nullopt;
  const QRect picture = stage->pictureRect();
  const QSizeF canvas = stage->canvasSize();
  return QPointF(picture.x() + picture.width() * bubble->center().x() / canvas.width(),
                 picture.y() + picture.height() * bubble->center().y() / canvas.height());
}

TEST(VideoEditorBubble, DragsOnAPausedPreviewSnapsIntoACornerAndIsStored) {
  const QUuid id = fileRecordingWithCamera(QStringLiteral("Bubble"));
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->hasCameraMedia());
  ASSERT_TRUE(editor->edit().bubble && editor->edit().bubble->shows);
  editor->window()->resize(1200, 800);
  ASSERT_TRUE(processEventsUntil([&] { return editor->stage()->width() > 300; }));
  const std::optional<QPointF> start = bubbleOnStage(editor);
  ASSERT_TRUE(start) << "a paused preview answers where the bubble is";

  // Dragged to a little off the top left corner's place: it snaps there, live and on release.
  const QSizeF canvas = editor->renderer().canvasSize();
  const QPointF corner = editor->edit().bubble->cornerCenter(VideoBubble::Corner::topLeft, canvas);
  const QRect picture = editor->stage()->pictureRect();
  const QPointF target(picture.x() + picture.width() * corner.x() + 3, picture.y() + picture.height() * corner.y() + 2);
  const int steps = editor->history().count();
  bool clicked = false;
  const auto onClick = editor->stage()->onClick;
  editor->stage()->onClick = [&] { clicked = true; };
  sendMouse(editor->stage(), QEvent::MouseButtonPress, *start);
  sendMouse(editor->stage(), QEvent::MouseMove, (*start + target) / 2);
  sendMouse(editor->stage(), QEvent::MouseMove, target);
  sendMouse(editor->stage(), QEvent::MouseButtonRelease, target);
  editor->stage()->onClick = onClick;
  EXPECT_FALSE(clicked) << "a drag is no click";
  ASSERT_TRUE(editor->edit().bubble);
  EXPECT_NEAR(editor->edit().bubble->center.x(), corner.x(), 1e-9);
  EXPECT_NEAR(editor->edit().bubble->center.y(), corner.y(), 1e-9);
  EXPECT_EQ(editor->history().count(), steps + 1);
  EXPECT_EQ(VideoEdit::fromJson(CaptureStore::shared().videoEdit(id))->bubble, editor->edit().bubble);
  // The snapped bubble, for the eye; every control a screen reader reaches has a human name.
  ASSERT_TRUE(settleStill());
  EXPECT_EQ(accessibilityProblems(editor->window()).join(u'\n').toStdString(), "");
  editor->window()->grab().save(testing::picturePath(QStringLiteral("video-editor-bubble.png")));

  // From the Look pane too, the bubble stays whole on the canvas.
  VideoBubble outside = *editor->edit().bubble;
  outside.center = QPointF(1.5, -0.5);
  editor->lookPane()->onBubble(outside, false);
  EXPECT_EQ(editor->edit().bubble, outside.keptInside(canvas));
  EXPECT_LT(editor->edit().bubble->center.x(), 1);
  EXPECT_GT(editor->edit().bubble->center.y(), 0);

  // While playing no bubble is answered, and a press on it is a click that pauses.
  editor->togglePlayback();
  ASSERT_TRUE(editor->isPlaying());
  EXPECT_FALSE(editor->stage()->bubbleRect());
  const QPointF at(picture.x() + picture.width() * editor->edit().bubble->center.x(),
                   picture.y() + picture.height() * editor->edit().bubble->center.y());
  sendMouse(editor->stage(), QEvent::MouseButtonPress, at);
  sendMouse(editor->stage(), QEvent::MouseButtonRelease, at);
  EXPECT_FALSE(editor->isPlaying());
  close(editor);
}

TEST(VideoEditorBubble, WithoutTheCameraMovieNothingPlacesOrShowsABubble) {
  const QUuid id = fileRecording(QStringLiteral("NoCamera"));
  // An edit that names a bubble, as one made before the camera movie went missing.
  VideoEdit stored;
  stored.bubble = VideoBubble{};
  ASSERT_TRUE(CaptureStore::shared().setVideoEdit(stored.toJson(), id));
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  ASSERT_FALSE(editor->hasCameraMedia());
  const VideoEdit before = editor->edit();
  const int steps = editor->history().count();
  VideoBubble moved = VideoBubble{};
  moved.center = QPointF(0.2, 0.2);
  editor->lookPane()->onBubble(moved, false);
  editor->editing().dragBubble(QPointF(0.3, 0.1), true);
  EXPECT_EQ(editor->edit(), before);
  EXPECT_EQ(editor->history().count(), steps);
  EXPECT_FALSE(editor->stage()->bubbleRect());
  // The Look pane offers no camera controls that could do nothing.
  auto* cameraSwitch = editor->lookPane()->findChild<QWidget*>(QStringLiteral("video.camera.show"));
  ASSERT_NE(cameraSwitch, nullptr);
  EXPECT_FALSE(cameraSwitch->isVisibleTo(editor->lookPane()));
  close(editor);
}

TEST(VideoEditorPreview, MotionBlurChangesThePausedPictureOfAMovingZoom) {
  const QUuid id = fileRecordingWithClicks(QStringLiteral("Blurred"));
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->edit().zooms && !editor->edit().zooms->empty());
  const VideoZoom zoom = editor->edit().zooms->front();
  editor->seek(zoom.start + zoom.ramp(editor->edit().zoomMotion) / 2);
  QImage pictures[2];
  for (int blur : {0, 1}) {
    const QImage before = editor->playerView()->image();
    editor->lookPane()->onMotionBlur(blur, false);
    ASSERT_TRUE(settleStill());
    // A layout change during the edit may overtake its still with a newer one: wait for the newest to show.
    const bool shown = processEventsUntil([&] {
      const QImage now = editor->playerView()->image();
      return !now.isNull() && now != before;
    });
    pictures[blur] = editor->playerView()->image();
    ASSERT_TRUE(shown) << "the paused still of motion blur " << blur << " is shown";
  }
  EXPECT_NE(pictures[0], pictures[1]) << "the paused still blurs as the export does";
  QImage both(pictures[0].width() * 2, pictures[0].height(), QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&both);
  painter.drawImage(0, 0, pictures[0]);
  painter.drawImage(pictures[0].width(), 0, pictures[1]);
  painter.end();
  both.save(testing::picturePath(QStringLiteral("video-editor-blur.png")));
  close(editor);
}

TEST(VideoEditorPreview, ThePreviewPlaysAtTheRateOfItsMotion) {
  const QUuid id = fileRecording(QStringLiteral("Rates"));
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->player().item());
  EXPECT_EQ(editor->player().item()->framesPerSecond, 30) << "a plain 30 fps recording";
  struct Case {
    const char* name;
    std::function<void(VideoEdit&)> change;
    double framesPerSecond;
  } cases[] = {
      // The same time map: the playing item is kept and only its rate follows.
      {"a zoom plays at 60", [](VideoEdit& e) { e.zooms = std::vector{segment<VideoZoom>(1, 2)}; }, 60},
      {"without it, back to 30", [](VideoEdit& e) { e.zooms = std::vector<VideoZoom>{}; }, 30},
      {"a speed-up plays at 60", [](VideoEdit& e) { e.speeds.push_back(segment<VideoSpeed>(1, 2)); }, 60},
  };
  for (const Case& c : cases) {
    VideoEdit edit = editor->edit();
    c.change(edit);
    editor->editChanged(edit);
    EXPECT_EQ(editor->player().item()->framesPerSecond, c.framesPerSecond) << c.name;
  }
  close(editor);
}

TEST(VideoEditorPlayback, AHeldVolumeSliderIsHeardAtOnceWithoutRestartingPlayback) {
  testing::PrivateSoundServer sound;
  ASSERT_TRUE(sound.ready()) << sound.log().toStdString();
  const QUuid id = fileRecording(QStringLiteral("Slid"), {.seconds = 8});
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  editor->togglePlayback();
  ASSERT_TRUE(processEventsUntil([&] { return editor->currentTime() > 1; }));
  const auto composition = editor->player().item()->composition;
  const int steps = editor->history().count();
  SinkRecorder recorder;
  editor->soundPane()->onVolume(RecordingAudioRole::microphone, 0, true);
  expectSilenceWhilePlaying(*editor, recorder);
  EXPECT_EQ(editor->history().count(), steps) << "a live report records nothing";
  // The release records one step; neither it nor a mute makes a new player item.
  editor->soundPane()->onVolume(RecordingAudioRole::microphone, 0, false);
  editor->toggleMute(RecordingAudioRole::microphone);
  EXPECT_EQ(editor->history().count(), steps + 2);
  EXPECT_EQ(editor->player().item()->composition, composition);
  EXPECT_TRUE(editor->isPlaying());
  close(editor);
}

TEST(VideoEditorWindowController, AGrooveClickOnTheZoomSliderZoomsTheTimeline) {
  const QUuid id = fileRecording(QStringLiteral("Groove"), {.seconds = 30});
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->timelineZoom()->isEnabled());
  const double before = editor->timeline()->zoomLevel();
  // A click on the groove pages the value without the knob ever being held.
  editor->timelineZoom()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  ASSERT_FALSE(editor->timelineZoom()->isSliderDown());
  EXPECT_GT(editor->timeline()->zoomLevel(), before);
  close(editor);
}

TEST(VideoEditorWindowController, ClickedInspectorControlsLeaveTheKeysToTheEditor) {
  const QUuid id = fileRecording(QStringLiteral("Focus"));
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  QWidget* inspector = editor->lookPane()->parentWidget();
  int checked = 0;
  for (QWidget* control : inspector->findChildren<QWidget*>()) {
    if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QAbstractSlider*>(control)) continue;
    ++checked;
    // Tab still reaches it; a click leaves the focus where it was.
    EXPECT_FALSE(control->focusPolicy() & Qt::ClickFocus) << control->objectName().toStdString();
  }
  EXPECT_GT(checked, 20);
  editor->selectTab(Editor::Tab::sound);
  auto* evenOut = editor->soundPane()->findChild<QAbstractButton*>(QStringLiteral("video.sound.evenOut"));
  ASSERT_NE(evenOut, nullptr);
  editor->timeline()->setFocus();
  const QPointF middle = QRectF(evenOut->rect()).center();
  sendMouse(evenOut, QEvent::MouseButtonPress, middle);
  sendMouse(evenOut, QEvent::MouseButtonRelease, middle);
  EXPECT_NE(QApplication::focusWidget(), evenOut);
  close(editor);
}


// A filed recording of 10 s with three stored caption lines: 1–2 s, 3–4 s and 6–7 s.
QUuid fileRecordingWithCaptions(const QString& name, bool edited = false) {
  const QUuid id = fileRecording(name, {.seconds = 10});
  RecordingCaptions captions;
  captions.language = QStringLiteral("en-US");
  captions.lines = {{1, 2, {"One"}}, {3, 4, {"Two"}}, {6, 7, {"Three"}}};
  captions.edited = edited;
  EXPECT_TRUE(CaptureStoreCaptionLibrary(CaptureStore::shared()).setCaptions(captions, id));
  return id;
}

// Turning Reduce Noise on runs the reduction and measures the voice again; the notes say so as it goes, and a
// Sound pane scrolled to its end stays there throughout.
TEST(VideoEditorSoundPane, ReduceNoiseKeepsTheScrolledPaneWhereItIs) {
  const QUuid id = fileRecording(QStringLiteral("Noise scroll"), {.seconds = 3});
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  editor->window()->resize(1200, 700);
  editor->window()->show();
  editor->selectTab(Editor::Tab::sound);
  VideoSoundPane* sound = editor->soundPane();
  const auto working = [sound] {
    return sound->noiseNote()->text().startsWith(QStringLiteral("Reducing")) ||
           sound->evenOutNote()->text().contains(QStringLiteral("Measuring"));
  };
  ASSERT_TRUE(processEventsUntil([&] { return !working(); }, std::chrono::seconds(60)));
  for (int round = 0; round < 6; ++round) QApplication::processEvents();
  auto* scroll = sound->findChild<QScrollArea*>(QStringLiteral("video.inspector.scroll"));
  ASSERT_NE(scroll, nullptr);
  QScrollBar* bar = scroll->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the pane has more than it shows";
  bar->setValue(bar->maximum());
  const int end = bar->value();
  std::vector<int> moves;
  QObject::connect(bar, &QScrollBar::valueChanged, bar, [&](int value) { moves.push_back(value); });

  SwitchControl* noise = sound->noiseSwitch();
  const QPointF middle = QRectF(noise->rect()).center();
  sendMouse(noise, QEvent::MouseButtonPress, middle);
  sendMouse(noise, QEvent::MouseButtonRelease, middle);
  ASSERT_TRUE(editor->edit().reducesNoise);
  EXPECT_TRUE(sound->noiseNote()->text().startsWith(QStringLiteral("Reducing noise…")));
  ASSERT_TRUE(processEventsUntil([&] { return !working(); }, std::chrono::seconds(60)));
  for (int round = 0; round < 6; ++round) QApplication::processEvents();
  EXPECT_EQ(moves, std::vector<int>{});
  EXPECT_EQ(bar->value(), end);
  close(editor);
}

TEST(VideoEditorCaptionsPane, FollowsThePlayheadOnTheSoundTab) {
  const QUuid id = fileRecordingWithCaptions(QStringLiteral("Following"));
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  editor->selectTab(Editor::Tab::sound);
  VideoCaptionLines* lines = editor->editing().captionsPane()->lines();
  ASSERT_EQ(lines->lines().size(), 3u);
  for (const auto& [time, line] : std::vector<std::pair<double, std::optional<int>>>{
           {3.5, 1}, {6.2, 2}, {5, std::nullopt}, {1.1, 0}}) {
    editor->seek(time);
    EXPECT_EQ(lines->currentLine(), line) << time;
  }
  // While playing, the ticks move the selection on.
  editor->togglePlayback();
  ASSERT_TRUE(processEventsUntil([&] { return lines->currentLine() == 1; }, std::chrono::seconds(20)));
  editor->togglePlayback();
  editor->editing().captionsPane()->layoutLinesIfShown();
  QCoreApplication::processEvents();
  editor->window()->grab().save(testing::picturePath(QStringLiteral("video-captions-following.png")));
  close(editor);
}

TEST(VideoEditorCaptionsPane, ShowsTheEditIncludingUndoneStyles) {
  const QUuid id = fileRecordingWithCaptions(QStringLiteral("Styled"));
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  editor->selectTab(Editor::Tab::sound);
  VideoCaptionsPane* pane = editor->editing().captionsPane();
  auto* background = pane->findChild<SegmentedControl*>(QStringLiteral("video.captions.background"));
  auto* sizeSlider = pane->findChild<QSlider*>(QStringLiteral("video.captions.size"));
  ASSERT_TRUE(background && sizeSlider);
  VideoSliderRow* size = nullptr;
  for (QObject* up = sizeSlider; up && !size; up = up->parent()) size = qobject_cast<VideoSliderRow*>(up);
  ASSERT_NE(size, nullptr);
  const auto appearance = [&] { return editor->edit().captions.value_or(VideoCaptionOptions{}).style.appearance; };

  // While Text Size is dragged the overlay follows, and no undo step is recorded.
  auto* overlay = editor->stage()->findChild<VideoCaptionOverlay*>();
  ASSERT_NE(overlay, nullptr);
  const int steps = editor->history().count();
  const double dragged = (CaptionStyle::minimumSize + CaptionStyle::maximumSize) / 2;
  size->onChange(dragged, true);
  EXPECT_DOUBLE_EQ(overlay->style().size, dragged);
  EXPECT_EQ(editor->history().count(), steps);
  size->onChange(CaptionStyle::minimumSize, false);
  EXPECT_DOUBLE_EQ(overlay->style().size, CaptionStyle::minimumSize);

  // Light, undone, then the text size moved: the background stays as the edit has it.
  background->setSelectedSegment(1);
  background->onChosen();
  ASSERT_EQ(appearance(), CaptionStyle::Appearance::light);
  editor->history().undo();
  ASSERT_EQ(appearance(), CaptionStyle::Appearance::dark);
  EXPECT_EQ(background->selectedSegment(), 0);
  size->onChange(CaptionStyle::maximumSize, false);
  EXPECT_EQ(appearance(), CaptionStyle::Appearance::dark);

  // Show Captions off leaves the style to nothing.
  pane->onShow(false);
  EXPECT_FALSE(size->slider()->isEnabled());

  // One cut rule with the overlay and subtitle files: a line cut away or sped up is not kept.
  struct Case {
    const char* name;
    std::vector<VideoCut> cuts;
    std::vector<VideoSpeed> speeds;
    std::vector<bool> cut;
  };
  for (const Case& c : {Case{"a cut over the third", {segment<VideoCut>(5.5, 7.5)}, {}, {false, false, true}},
                        Case{"a cut over half the first", {segment<VideoCut>(0, 1.5)}, {}, {false, false, false}},
                        Case{"the second sped up", {}, {segment<VideoSpeed>(2.5, 4.5)}, {false, true, false}}}) {
    SCOPED_TRACE(c.name);
    VideoEdit edit = editor->edit();
    edit.cuts = c.cuts;
    edit.speeds = c.speeds;
    editor->editChanged(edit);
    EXPECT_EQ(pane->lines()->cut(), c.cut);
  }
  close(editor);
}

TEST(VideoEditorCaptionsPane, TheRemakeQuestionCannotOutliveItsEditor) {
  const QUuid id = fileRecordingWithCaptions(QStringLiteral("Remade"), true);
  VideoCaptionMaker saved = VideoEditorCaptions::maker();
  int transcriptions = 0;
  VideoEditorCaptions::maker().transcribe = [&](const auto&, const QString&, auto, auto, auto) {
    ++transcriptions;
    return std::make_shared<std::atomic<bool>>(false);
  };
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  VideoCaptionsPane* pane = editor->editing().captionsPane();
  // The question is asked without a loop of its own: onMake returns with the box open.
  pane->onMake();
  auto* box = editor->window()->findChild<QMessageBox*>(QStringLiteral("video.captions.remakeAlert"));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  box->reject();
  EXPECT_EQ(transcriptions, 0) << "Cancel makes nothing";

  // The recording's editor goes while it asks: the box goes with its window and no answer reaches a freed editor.
  pane->onMake();
  QPointer<QMessageBox> asking = editor->window()->findChild<QMessageBox*>(QStringLiteral("video.captions.remakeAlert"));
  ASSERT_TRUE(asking);
  close(editor);
  EXPECT_FALSE(asking);
  EXPECT_EQ(transcriptions, 0);
  VideoEditorCaptions::maker() = saved;
}

TEST(VideoEditorWindowController, TheFrameIsKeptWhenTheWindowMoves) {
  const QUuid id = fileRecording(QStringLiteral("Moved"));
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  const auto key = Setting::data(QStringLiteral("VideoEditor"), false);
  AppSettings::shared().setValue(key, std::optional<QByteArray>());
  editor->window()->resize(1111, 777);
  ASSERT_TRUE(processEventsUntil([&] { return AppSettings::shared().value(key).has_value(); }))
      << "a move or resize is kept before any close";
  QWidget probe;
  ASSERT_TRUE(probe.restoreGeometry(*AppSettings::shared().value(key)));
  EXPECT_EQ(probe.size(), QSize(1111, 777));
  close(editor);
}

// The number a slider's read-out shows: "00:12.0" as seconds, "1.5×" and "50%" as their leading number.
std::optional<double> numberShown(const QString& readOut) {
  static const QRegularExpression time(QStringLiteral("^(\\d+):(\\d+(?:\\.\\d+)?)$"));
  static const QRegularExpression leading(QStringLiteral("^(-?\\d+(?:\\.\\d+)?)"));
  if (const auto m = time.match(readOut); m.hasMatch()) return m.captured(1).toDouble() * 60 + m.captured(2).toDouble();
  if (const auto m = leading.match(readOut); m.hasMatch()) return m.captured(1).toDouble();
  return std::nullopt;
}

// Every slider on each pane, as the accessibility bridge hands it to a screen reader: the read-out beside it as
// its description, and that read-out's number as its value.
TEST(VideoEditorAccessibility, EverySliderReadsItsReadOutAndTheNumberShown) {
  const QUuid id = fileRecordingWithCamera(QStringLiteral("Sliders"), [](RecordingEvents& events) {
    events.cursor = {{0, 20, 20}, {2, 160, 90}, {4, 200, 120}};
    events.keys = {{1, QStringLiteral("a")}};
  });
  Editor* editor = openLoaded(id);
  ASSERT_NE(editor, nullptr);
  VideoEdit edit = editor->edit();
  const auto zoom = segment<VideoZoom>(1, 2);
  const auto mask = segment<VideoMask>(2, 3);
  edit.zooms = {zoom};
  edit.masks = {mask};
  edit.cursor = VideoCursorStyle{};
  edit.keys = VideoKeysStyle{};
  editor->editChanged(edit);
  editor->stepTimelineZoom(2.0);
  using Tab = Editor::Tab;
  const std::pair<const char*, std::function<void()>> panes[] = {
      {"look", [&] { editor->selectTab(Tab::look); }},
      {"zoom", [&] { editor->selectZoom(zoom.id); }},
      {"mask", [&] { editor->selectMask(mask.id); }},
      {"sound", [&] { editor->selectTab(Tab::sound); }},
  };
  std::set<QString> read;
  for (const auto& [pane, show] : panes) {
    show();
    QCoreApplication::processEvents();
    for (QSlider* slider : editor->window()->findChildren<QSlider*>()) {
      if (!slider->isVisibleTo(editor->window())) continue;
      SCOPED_TRACE(pane + (" " + slider->objectName().toStdString()));
      QAccessibleInterface* element = QAccessible::queryAccessibleInterface(slider);
      ASSERT_NE(element, nullptr);
      ASSERT_NE(element->valueInterface(), nullptr);
      const QString description = element->text(QAccessible::Description);
      const std::optional<double> shown = numberShown(description);
      ASSERT_TRUE(shown) << "description: \"" << description.toStdString() << '"';
      EXPECT_NEAR(element->valueInterface()->currentValue().toDouble(), *shown, 0.05) << description.toStdString();
      read.insert(slider->objectName());
    }
  }
  for (const char* identifier : {"video.timelineZoom", "video.motionBlur", "video.pointer.size", "video.pointer.smoothing",
                                 "video.keys.size", "video.camera.size", "video.camera.zoomedSize", "video.zoom.level",
                                 "video.mask.amount"})
    EXPECT_TRUE(read.contains(QString::fromLatin1(identifier))) << identifier;
  close(editor);
}

}  // namespace
}  // namespace pictavo
