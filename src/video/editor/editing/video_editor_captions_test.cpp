#include "video/editor/editing/video_editor_captions.h"

#include "captions/recording_caption_library.h"
#include "capture/store/capture_store.h"
#include "media/export/movie_export_test_support.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/notifications/notification_center.h"
#include "platform/testing/event_loop.h"
#include "recording/session/recording_library_calls.h"
#include "recording/session/recording_services.h"
#include "video/editor/editing/video_edit_test_host.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using testing::FakeExportHost;

RecordingCaptions heard(std::vector<CaptionLine> lines) {
  RecordingCaptions captions;
  captions.language = QStringLiteral("en-US");
  captions.lines = std::move(lines);
  return captions;
}

// A recording in the history and an editor of it whose caption maker answers at once with `made`.
class VideoEditorCaptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    const auto movie = std::filesystem::path(folder.path().toStdString()) / "source.mp4";
    ASSERT_TRUE(exporttest::makeRecording(QString::fromStdString(movie.string()), {}));
    RecordingResult result;
    result.fileURL = movie;
    result.duration = 2;
    result.pixelSize = QSizeF(320, 180);
    result.hasMicrophone = true;
    auto added = RecordingLibraryCalls::addRecording(RecordingServices::library(), result, "Talk", std::nullopt);
    ASSERT_TRUE(added);
    host.entry = added->id;
    host.movie = *RecordingServices::library().mediaURL(added->id);
    host.facts = VideoFileInfo{.duration = 2, .pixelSize = QSizeF(320, 180), .framesPerSecond = 30,
                               .audioRoles = {RecordingAudioRole::microphone}};
    host.loaded = 2;

    saved = VideoEditorCaptions::maker();
    auto& maker = VideoEditorCaptions::maker();
    maker.languages = [](auto done) { MainQueue::async([done] { done({"de-DE", "en-US"}); }); };
    maker.availability = [](const QString&, auto done) {
      MainQueue::async([done] { done(CaptionTranscriber::Availability::ready); });
    };
    maker.transcribe = [this](const auto&, const QString&, auto, auto progress, auto done) {
      progress(0.5);
      MainQueue::async([this, done] { done(made); });
      return std::make_shared<std::atomic<bool>>(false);
    };
  }
  void TearDown() override { VideoEditorCaptions::maker() = saved; }

  VideoEditorCaptions makeCaptions() {
    VideoEditorCaptions::Hooks hooks;
    hooks.preview = [this](const RecordingCaptions& captions) { previewed.push_back(captions); };
    hooks.adopt = [this](const std::optional<RecordingCaptions>& captions) { host.recordingCaptions = captions; };
    hooks.pushUndo = [this](std::function<void()> undo, std::function<void()>) -> std::function<void()> {
      undos.push_back(std::move(undo));
      return [this, step = undos.size()] {
        if (undos.size() == step) undos.pop_back();
      };
    };
    return VideoEditorCaptions(host, nullptr, std::move(hooks));
  }

  QTemporaryDir folder;
  FakeExportHost host;
  VideoCaptionMaker::Result made = heard({{0.5, 1.5, {"Hello there"}}});
  std::vector<std::function<void()>> undos;
  std::vector<RecordingCaptions> previewed;
  VideoCaptionMaker saved;
};

std::optional<RecordingCaptions> storedCaptions(const QUuid& id) {
  return CaptureStoreCaptionLibrary(RecordingServices::store()).captions(id);
}

// Captions are written in the background: waits until the history holds what `holds` asks for.
bool storedSoon(const QUuid& id, const std::function<bool(const std::optional<RecordingCaptions>&)>& holds) {
  return processEventsUntil([&] { return holds(storedCaptions(id)); });
}

QStringList firstRows(const std::optional<RecordingCaptions>& captions) {
  return captions && !captions->lines.empty() ? captions->lines[0].rows : QStringList();
}

TEST_F(VideoEditorCaptionsTest, MadeCaptionsAreStoredShownAndUndoable) {
  auto captions = makeCaptions();
  captions.checkOnce();
  ASSERT_TRUE(processEventsUntil([&] { return std::holds_alternative<VideoCaptionsPane::Ready>(captions.state()); }));
  captions.checkOnce();  // the second look at the Sound tab checks nothing
  EXPECT_TRUE(captions.language().has_value());

  captions.makeCaptions();
  ASSERT_TRUE(captions.isMaking());
  ASSERT_TRUE(processEventsUntil([&] { return !captions.isMaking(); }));
  ASSERT_TRUE(host.recordingCaptions);
  EXPECT_EQ(host.recordingCaptions->lines.size(), 1u);
  EXPECT_TRUE(storedSoon(*host.entry, [&](const auto& stored) { return stored == host.recordingCaptions; }));
  ASSERT_TRUE(host.current.captions);
  EXPECT_TRUE(host.current.captions->shows);

  captions.setText(0, QStringLiteral("Hello world"));
  EXPECT_TRUE(storedSoon(*host.entry, [](const auto& stored) { return firstRows(stored) == QStringList{"Hello world"}; }));
  ASSERT_EQ(undos.size(), 2u);
  undos.back()();
  EXPECT_TRUE(storedSoon(*host.entry, [](const auto& stored) { return firstRows(stored) == QStringList{"Hello there"}; }))
      << "undo writes the file back";
}

TEST_F(VideoEditorCaptionsTest, ADraggedLineIsOnlyPreviewedUntilItIsDropped) {
  auto captions = makeCaptions();
  captions.makeCaptions();
  ASSERT_TRUE(processEventsUntil([&] { return !captions.isMaking(); }));
  ASSERT_TRUE(storedSoon(*host.entry, [&](const auto& stored) { return stored == host.recordingCaptions; }));
  const auto stored = storedCaptions(*host.entry);
  const std::size_t steps = undos.size();

  captions.moveLine(0, 0.7, 1.7, false);
  ASSERT_EQ(previewed.size(), 1u);
  EXPECT_DOUBLE_EQ(previewed[0].lines[0].start, 0.7);
  EXPECT_EQ(storedCaptions(*host.entry), stored) << "nothing is stored while dragging";

  captions.moveLine(0, 0.5, 1.5, true);  // dropped where it started
  EXPECT_EQ(undos.size(), steps);
  captions.moveLine(0, 0.7, 1.7, true);
  EXPECT_TRUE(storedSoon(*host.entry, [](const auto& stored) { return stored && stored->lines[0].start == 0.7; }));
  EXPECT_EQ(undos.size(), steps + 1);
}

TEST_F(VideoEditorCaptionsTest, NothingHeardKeepsThePreviousCaptions) {
  made = heard({});
  auto captions = makeCaptions();
  captions.makeCaptions();
  ASSERT_TRUE(processEventsUntil([&] { return !captions.isMaking(); }));
  const auto* failed = std::get_if<VideoCaptionsPane::Failed>(&captions.state());
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->message, "No speech was heard in this recording.");
  EXPECT_FALSE(host.recordingCaptions);
}

TEST_F(VideoEditorCaptionsTest, MakingAgainWhenNothingIsHeardKeepsTheStoredCaptions) {
  auto captions = makeCaptions();
  captions.makeCaptions();
  ASSERT_TRUE(processEventsUntil([&] { return !captions.isMaking(); }));
  const auto before = host.recordingCaptions;
  ASSERT_TRUE(before);
  ASSERT_TRUE(storedSoon(*host.entry, [&](const auto& stored) { return stored == before; }));
  const std::size_t steps = undos.size();

  made = heard({});
  captions.makeCaptions();
  ASSERT_TRUE(processEventsUntil([&] { return !captions.isMaking(); }));
  const auto* failed = std::get_if<VideoCaptionsPane::Failed>(&captions.state());
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->message, "No speech was heard in this recording.");
  EXPECT_EQ(host.recordingCaptions, before);
  EXPECT_EQ(undos.size(), steps) << "no step to undo";
  EXPECT_EQ(storedCaptions(*host.entry), before) << "the history keeps the lines made before";
}

TEST_F(VideoEditorCaptionsTest, ARecordingWithoutMicrophoneSaysSoAtOnce) {
  host.facts->audioRoles.clear();
  auto captions = makeCaptions();
  captions.checkOnce();
  EXPECT_TRUE(std::holds_alternative<VideoCaptionsPane::NoMicrophone>(captions.state()));
}

TEST_F(VideoEditorCaptionsTest, RemovingAllDropsTheCaptionOptionsToo) {
  auto captions = makeCaptions();
  captions.makeCaptions();
  ASSERT_TRUE(processEventsUntil([&] { return !captions.isMaking(); }));
  captions.removeAll();
  EXPECT_FALSE(host.recordingCaptions);
  EXPECT_TRUE(storedSoon(*host.entry, [](const auto& stored) { return !stored; }));
  EXPECT_FALSE(host.current.captions) << "exports no longer burn them in";
}

TEST_F(VideoEditorCaptionsTest, QuickChangesAreShownAtOnceAndWrittenInTheirOrder) {
  int notices = 0;
  const auto observation = NotificationCenter::defaultCenter().addObserver(
      RecordingCaptions::changedNotification, [&](const Notification& notice) {
        if (notice.userInfo.value(QStringLiteral("id")).value<QUuid>() == host.entry) ++notices;
      });
  auto captions = makeCaptions();
  captions.makeCaptions();
  ASSERT_TRUE(processEventsUntil([&] { return !captions.isMaking(); }));

  const QStringList texts{"One", "Two", "Three", "Four", "Five"};
  for (const QString& text : texts) {
    captions.setText(0, text);
    EXPECT_EQ(firstRows(host.recordingCaptions), QStringList{text}) << "the editor shows the change before it is written";
  }
  // The made captions' write, then the five.
  ASSERT_TRUE(processEventsUntil([&] { return notices == 1 + int(texts.size()); }));
  EXPECT_EQ(firstRows(storedCaptions(*host.entry)), QStringList{"Five"}) << "the last change is the one kept";
}

TEST_F(VideoEditorCaptionsTest, AWriteThatFailsBringsBackWhatTheHistoryHolds) {
  auto captions = makeCaptions();
  captions.makeCaptions();
  ASSERT_TRUE(processEventsUntil([&] { return !captions.isMaking(); }));
  ASSERT_TRUE(storedSoon(*host.entry, [&](const auto& stored) { return stored == host.recordingCaptions; }));
  std::filesystem::remove_all(RecordingServices::store().folderURL(*host.entry));

  const std::size_t steps = undos.size();
  captions.setText(0, QStringLiteral("Lost"));
  EXPECT_EQ(firstRows(host.recordingCaptions), QStringList{"Lost"});
  EXPECT_EQ(undos.size(), steps + 1);
  EXPECT_TRUE(processEventsUntil([&] { return !host.recordingCaptions; })) << "nothing was stored, so nothing is shown";
  EXPECT_EQ(undos.size(), steps) << "a change that was not written leaves nothing to undo";
}

}  // namespace
}  // namespace pictavo
