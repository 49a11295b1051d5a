#include "app/video_export_installation.h"

#include "capture/store/recording_actions.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "video/export/video_export_test_support.h"
#include "video/scene/video_edit.h"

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
  EXPECT_EQ(gif.parent_path().filename(), "Orbeni-Exports");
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

}  // namespace
}  // namespace pictavo
