#include "app/share_cache_installation.h"

#include "capture/delivery/quick_drag.h"
#include "capture/delivery/recording_file_promise.h"
#include "capture/store/capture_store.h"
#include "capture/store/recording_actions.h"
#include "foundation/settings/app_settings.h"
#include "media/export/movie_export_test_support.h"
#include "media/scene/video_edit.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"

#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

// The history hands out an edited recording as the render of its edit, made once and then reused.
TEST(ShareCacheInstallation, AnEditedRecordingIsDeliveredAsItsRenderedMovie) {
  installShareCache();
  const fs::path work = AppPaths::caches() / "share-test";
  fs::create_directories(work);
  const QString movie = QString::fromStdString((work / "take.mp4").string());
  ASSERT_TRUE(exporttest::makeRecording(movie, {.seconds = 3}));
  CaptureStore store(AppPaths::applicationSupport() / "Captures", false);
  VideoEdit edit;
  edit.start = 1;
  auto filed = store.addRecording({.fileURL = movie.toStdString(), .duration = 3, .pixelSize = {320, 180},
                                   .hasMicrophone = true, .edit = edit.toJson()},
                                  QStringLiteral("Take"), std::nullopt);
  ASSERT_TRUE(filed);

  std::optional<RecordingActions::DeliverableResult> delivered;
  RecordingActions::deliverableFile(filed->id, store, [&](RecordingActions::DeliverableResult r) { delivered = r; });
  ASSERT_TRUE(processEventsUntil([&] { return delivered.has_value(); }, std::chrono::seconds(120)));
  ASSERT_TRUE(*delivered) << delivered->error().message().toStdString();
  const fs::path shared = store.folderURL(filed->id) / "shared.mp4";
  EXPECT_EQ((*delivered)->url, shared);

  const auto probed = exporttest::probe(QString::fromStdString(shared.string()));
  const auto* video = exporttest::stream(probed, "video");
  const auto* audio = exporttest::stream(probed, "audio");
  ASSERT_TRUE(video && audio);
  EXPECT_NEAR(exporttest::number(*video, "duration"), 2.0, 1.0 / 30);
  EXPECT_LE(std::abs(exporttest::number(*audio, "start_time") - exporttest::number(*video, "start_time")), 0.040);

  std::optional<RecordingActions::DeliverableResult> again;
  RecordingActions::deliverableFile(filed->id, store, [&](RecordingActions::DeliverableResult r) { again = r; });
  ASSERT_TRUE(again.has_value());  // reused at once, no render
  ASSERT_TRUE(*again);
  EXPECT_EQ((*again)->url, shared);
}

// A drop asking for an edited recording the moment its drag starts is answered at once with nothing made yet; once
// the export's thread has handed the finished render over, the data holds the trimmed movie.
TEST(ShareCacheInstallation, ADropMadeBeforeTheRenderIsReadyGetsTheRenderedMovie) {
  installShareCache();
  const fs::path work = AppPaths::caches() / "share-test";
  fs::create_directories(work);
  const QString movie = QString::fromStdString((work / "drop.mp4").string());
  ASSERT_TRUE(exporttest::makeRecording(movie, {.size = QStringLiteral("160x90"), .seconds = 1}));
  CaptureStore store(AppPaths::applicationSupport() / "Captures", false);
  VideoEdit edit;
  edit.start = 0.5;
  auto filed = store.addRecording({.fileURL = movie.toStdString(), .duration = 1, .pixelSize = {160, 90},
                                   .hasMicrophone = true, .edit = edit.toJson()},
                                  QStringLiteral("Drop"), std::nullopt);
  ASSERT_TRUE(filed);

  auto data = QuickDrag::pasteboardWriter(filed->id, store, AppSettings::shared());
  const auto* promise = dynamic_cast<RecordingFilePromise*>(data.get());
  ASSERT_TRUE(promise) << "the render is still to be made";
  EXPECT_TRUE(data->urls().isEmpty()) << "answered at once";
  ASSERT_TRUE(processEventsUntil([&] { return promise->isDone(); }, std::chrono::seconds(120)));
  const QList<QUrl> urls = data->urls();
  const fs::path shared = store.folderURL(filed->id) / "shared.mp4";
  ASSERT_EQ(urls.size(), 1) << "the drop got the movie it was promised";
  const QString dropped = urls[0].toLocalFile();
  EXPECT_TRUE(dropped.endsWith(QStringLiteral(".mp4"))) << dropped.toStdString();
  const auto probed = exporttest::probe(dropped);
  const auto* video = exporttest::stream(probed, "video");
  ASSERT_TRUE(video);
  EXPECT_NEAR(exporttest::number(*video, "duration"), 0.5, 1.0 / 30) << "the trimmed movie";
  EXPECT_TRUE(processEventsUntil([&] { return fs::exists(shared); }, std::chrono::seconds(30)));
  data.reset();
}

// An edit that changes nothing in the picture or the sound hands out the recorded movie itself: no render.
TEST(ShareCacheInstallation, AnEditThatChangesNothingDeliversTheRecordingItself) {
  installShareCache();
  const fs::path work = AppPaths::caches() / "share-test";
  fs::create_directories(work);
  CaptureStore store(AppPaths::applicationSupport() / "Captures", false);
  VideoEdit hiddenPointer = VideoEdit::withLook(VideoLook{}.normalized(), std::nullopt);
  hiddenPointer.cursor = VideoCursorStyle::forRecording(1);
  hiddenPointer.cursor->shows = false;
  for (const VideoEdit& edit : {hiddenPointer, VideoEdit::withLook(VideoLook{}.normalized(), std::nullopt)}) {
    const fs::path movie = work / "take.mp4";
    std::ofstream(movie) << "recorded";
    auto filed = store.addRecording({.fileURL = movie, .duration = 3, .pixelSize = {320, 180}, .edit = edit.toJson()},
                                    QStringLiteral("Take"), std::nullopt);
    ASSERT_TRUE(filed);
    std::optional<RecordingActions::DeliverableResult> delivered;
    RecordingActions::deliverableFile(filed->id, store, [&](RecordingActions::DeliverableResult r) { delivered = r; });
    ASSERT_TRUE(delivered.has_value()) << edit.toJsonText().toStdString();
    ASSERT_TRUE(*delivered);
    EXPECT_EQ((*delivered)->url, *store.mediaURL(filed->id, nullptr)) << edit.toJsonText().toStdString();
    EXPECT_FALSE(fs::exists(store.folderURL(filed->id) / "shared.mp4"));
  }
}

}  // namespace
}  // namespace pictavo
