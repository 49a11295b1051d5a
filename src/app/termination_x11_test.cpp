// The built `Pictavo` told to end (SIGTERM, as a desktop ends it at logout and shutdown) while it records the
// screen: the recording is finished and filed as a history item, nothing is left to repair at the next launch,
// and the application ends with status 0.
#include "app/recording_e2e_support.h"
#include "foundation/settings/app_settings.h"
#include "platform/testing/removed_paths.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testsupport;

TEST(TerminationX11Test, ARecordingRunningWhenTheDesktopEndsTheApplicationIsFiledWhole) {
  // The history and the recordings in progress as a fresh launch finds them, whatever earlier tests left there.
  const testing::RemovedPaths history{{CaptureStore::defaultDirectory(), RecordingRecovery::directory()}};
  setRecordingSettings(0, false);
  AppSettings::shared().setAllowMCP(true);
  AppSettings::shared().setAllowMCPRecording(true);
  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();

  const CommandRun started = pictavoCommand({QStringLiteral("record"), QStringLiteral("start"), QStringLiteral("--json")});
  ASSERT_EQ(started.exitCode, 0) << started.output << "\n" << running.output();
  ASSERT_TRUE(eventually(recordingBeingWritten, std::chrono::seconds(30))) << running.output();
  // A movie of more than an instant: the writer has produced its first frames.
  ASSERT_TRUE(eventually([] {
    const CommandRun now = pictavoCommand({QStringLiteral("record"), QStringLiteral("status"), QStringLiteral("--json")});
    return now.answer().value("elapsed_seconds", 0.0) >= 1.0;
  }, std::chrono::seconds(30)));

  running.terminate();
  EXPECT_TRUE(running.exitsCleanly(60'000)) << running.output();
  std::vector<std::filesystem::path> movies = filedMovies();
  std::erase_if(movies, [](const std::filesystem::path& movie) { return movie.filename() != "video.mp4"; });
  ASSERT_EQ(movies.size(), 1u) << running.output();
  EXPECT_GT(probedDuration(movies.front()), 0.5);
  EXPECT_TRUE(nothingInProgress()) << "left for repair";
}

}  // namespace
}  // namespace pictavo
