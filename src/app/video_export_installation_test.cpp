#include "app/video_export_installation.h"

#include "app/share_cache_installation.h"
#include "capture/store/capture_store.h"
#include "foundation/media_work/media_work.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/widgets/feedback/progress_pills.h"
#include "foundation/widgets/layout/view_tree.h"
#include "media/export/movie_export_test_support.h"

#include "capture/store/recording_actions.h"
#include "media/export/quick_export.h"
#include "media/export/video_export_test_support.h"
#include "media/scene/video_edit.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"

#include <QAbstractButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

TEST(VideoExportInstallation, TheHistorysGIFIsWrittenWholeIntoAPrivateFolder) {
  installVideoExport();
  const std::filesystem::path movie = AppPaths::caches() / "Recording.mp4";
  std::filesystem::create_directories(movie.parent_path());
  ASSERT_EQ(exporttest::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90:rate=30:duration=1", "-pix_fmt", "yuv420p",
                                QString::fromStdString(movie.string())})
                .exitCode,
            0);
  std::optional<std::expected<std::filesystem::path, PlatformError>> rendered;
  RecordingHooks::makeGIF()(movie, VideoEdit{}.toJson(), [&](auto result) { rendered = std::move(result); });
  ASSERT_TRUE(processEventsUntil([&] { return rendered.has_value(); }, 120s));
  ASSERT_TRUE(*rendered) << rendered->error().message().toStdString();
  const std::filesystem::path gif = **rendered;
  EXPECT_EQ(gif.extension(), ".gif");
  EXPECT_EQ(gif.filename(), "Pictavo Recording.gif");
  EXPECT_EQ(gif.parent_path().parent_path(), QuickExport::quickExportsFolder());
  EXPECT_EQ(std::filesystem::status(gif.parent_path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  // Only the finished file is left: no partial beside it.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(gif.parent_path())) ++entries;
  EXPECT_EQ(entries, 1);
  const auto probe = exporttest::runTool(QStringLiteral("ffprobe"),
                                         {"-v", "error", "-count_frames", "-show_entries", "stream=nb_read_frames",
                                          "-of", "csv=p=0", QString::fromStdString(gif.string())});
  EXPECT_EQ(probe.out.trimmed(), QStringLiteral("15"));  // 1 s at the quick GIF's 15 frames a second
}

TEST(VideoExportInstallation, AnUnreadableRecordingReportsTheExportsError) {
  installVideoExport();
  const std::filesystem::path movie = AppPaths::caches() / "Broken.mp4";
  std::filesystem::create_directories(movie.parent_path());
  ASSERT_TRUE(FileOps::writeAtomically(movie, std::string_view("not a movie")));
  std::optional<std::expected<std::filesystem::path, PlatformError>> rendered;
  RecordingHooks::makeGIF()(movie, VideoEdit{}.toJson(), [&](auto result) { rendered = std::move(result); });
  ASSERT_TRUE(processEventsUntil([&] { return rendered.has_value(); }, 60s));
  ASSERT_FALSE(*rendered);
  EXPECT_EQ(rendered->error().domain, QStringLiteral("Orbeni.VideoExportError"));
  EXPECT_FALSE(rendered->error().message().isEmpty());
}

TEST(VideoExportInstallation, TheSharePillCancelsTheRenderAndLeavesNothing) {
  installShareCache();
  installVideoExport();
  const std::filesystem::path work = AppPaths::caches() / "pill-test";
  std::filesystem::create_directories(work);
  const QString movie = QString::fromStdString((work / "take.mp4").string());
  ASSERT_TRUE(exporttest::makeRecording(movie, {.seconds = 20}));
  CaptureStore store(AppPaths::applicationSupport() / "Captures", false);
  VideoEdit edit;
  edit.crop = QRectF(0, 0, 0.5, 1);
  auto filed = store.addRecording({.fileURL = movie.toStdString(), .duration = 20, .pixelSize = {320, 180},
                                   .hasMicrophone = true, .edit = edit.toJson()},
                                  QStringLiteral("Take"), std::nullopt);
  ASSERT_TRUE(filed);

  std::optional<RecordingActions::DeliverableResult> delivered;
  RecordingActions::deliverableFile(filed->id, store, [&](RecordingActions::DeliverableResult r) { delivered = r; });
  ASSERT_TRUE(processEventsUntil([] { return !ProgressPills::visibleWindows().isEmpty(); }, 60s));
  ASSERT_FALSE(delivered.has_value());
  QWidget* pill = ProgressPills::visibleWindows().front();
  auto* cancel = firstSubview<QAbstractButton>(pill, QStringLiteral("recording.share.cancel"));
  ASSERT_NE(cancel, nullptr);
  cancel->click();
  ASSERT_TRUE(processEventsUntil([&] { return delivered.has_value(); }, 60s));
  ASSERT_FALSE(*delivered);
  EXPECT_TRUE(delivered->error().is(CaptureUI::videoExportErrorDomain, CaptureUI::videoExportCancelledCode))
      << delivered->error().message().toStdString();
  EXPECT_TRUE(processEventsUntil([] { return ProgressPills::visibleWindows().isEmpty(); }, 5s));
  // As the application does at its end: the cancelled render's threads finish before Qt goes.
  MediaWork::cancelAndJoin();
  EXPECT_FALSE(std::filesystem::exists(store.folderURL(filed->id) / "shared.mp4"));
  // Filed in the history the process shares: a later test in it expects the history as it found it.
  EXPECT_TRUE(store.delete_(filed->id));
}

}  // namespace
}  // namespace pictavo
