// The `pictavo record` commands against the built, running `Pictavo`: start records the main display, status
// says who started it, and stop answers once the movie is in the history with its pointer drawn into a copy; a GIF
// is filed with its own size.
#include "app/recording_e2e_support.h"
#include "foundation/settings/app_settings.h"
#include "platform/testing/kept_settings.h"
#include "platform/testing/removed_paths.h"

#include <QProcess>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testsupport;

// The pill of the copies being drawn, as another program finds it on the screen.
bool sharePillShown() { return !visibleWindows({QStringLiteral("--name"), QStringLiteral("^Preparing the video")}).isEmpty(); }

// Recording from the command line allowed, with no countdown.
class RecordCommandWmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setRecordingSettings(0, false);
    AppSettings::shared().setAllowMCP(true);
    AppSettings::shared().setAllowMCPRecording(true);
  }
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};  // what the test and its launches set
  // The movies found in the history are the test's own, whatever earlier tests of the process filed.
  const testing::RemovedPaths ownHistory{{CaptureStore::defaultDirectory()}};
};

TEST_F(RecordCommandWmTest, StartStatusAndStopFileAMovieInTheHistory) {
  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();
  const auto output = [&] { return running.output(); };

  const CommandRun started = pictavoCommand({QStringLiteral("record"), QStringLiteral("start"), QStringLiteral("--json")});
  ASSERT_EQ(started.exitCode, 0) << started.output << "\n" << output();
  EXPECT_EQ(started.answer().value("recording", false), true) << started.output;
  EXPECT_EQ(started.answer().value("format", ""), "video") << started.output;
  ASSERT_TRUE(eventually(recordingBeingWritten, std::chrono::seconds(30))) << output();

  const CommandRun status = pictavoCommand({QStringLiteral("record"), QStringLiteral("status"), QStringLiteral("--json")});
  ASSERT_EQ(status.exitCode, 0) << status.output;
  EXPECT_EQ(status.answer().value("state", ""), "recording") << status.output;
  EXPECT_EQ(status.answer().value("started_by", ""), "assistant or command line") << status.output;

  // A movie of more than an instant: the writer has produced its first frames.
  ASSERT_TRUE(eventually([&] {
    const CommandRun now = pictavoCommand({QStringLiteral("record"), QStringLiteral("status"), QStringLiteral("--json")});
    return now.answer().value("elapsed_seconds", 0.0) >= 2.0;
  }, std::chrono::seconds(30)));

  const QString copy = QString::fromLocal8Bit(std::getenv("TMPDIR")) + QStringLiteral("/copy.mp4");
  const CommandRun stopped = pictavoCommand(
      {QStringLiteral("record"), QStringLiteral("stop"), QStringLiteral("-o"), copy, QStringLiteral("--json")});
  ASSERT_EQ(stopped.exitCode, 0) << stopped.output << "\n" << output();
  std::vector<std::filesystem::path> movies = filedMovies();
  std::erase_if(movies, [](const std::filesystem::path& movie) { return movie.filename() != "video.mp4"; });
  ASSERT_EQ(movies.size(), 1u) << output();
  EXPECT_EQ(stopped.answer().value("kind", ""), "recording") << stopped.output;
  // The recording's pointer is drawn into a copy beside it, and the answer waits for that copy.
  const std::filesystem::path handedOut = stopped.answer().value("path", "");
  EXPECT_EQ(handedOut, movies.front().parent_path() / "shared.mp4") << stopped.output;
  EXPECT_EQ(stopped.answer().value("master_path", ""), movies.front().string()) << stopped.output;
  EXPECT_FALSE(stopped.answer().contains("note")) << stopped.output;
  EXPECT_FALSE(stopped.answer().value("capture_id", "").empty()) << stopped.output;
  EXPECT_GT(probedDuration(movies.front()), 1.0);
  EXPECT_GT(probedDuration(handedOut), 1.0);
  EXPECT_EQ(stopped.answer().value("output_path", ""), copy.toStdString()) << stopped.output;
  std::error_code missing;
  EXPECT_EQ(std::filesystem::file_size(copy.toStdString(), missing), std::filesystem::file_size(handedOut, missing));
  // The render is over, and so is the pill that showed it.
  EXPECT_TRUE(eventually([] { return !sharePillShown(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(nothingInProgress());

  const CommandRun idle = pictavoCommand({QStringLiteral("record"), QStringLiteral("stop")});
  EXPECT_EQ(idle.exitCode, 1) << idle.output;
  EXPECT_NE(idle.output.find("Nothing is being recorded."), std::string::npos) << idle.output;
}

// A GIF is made smaller than the screen it records: the history item, whose details show its size, has the GIF's.
TEST_F(RecordCommandWmTest, AGIFRecordingIsFiledWithTheSizeOfTheGIF) {
  RunningApplication running;
  ASSERT_TRUE(running.start()) << running.output();

  const CommandRun started =
      pictavoCommand({QStringLiteral("record"), QStringLiteral("start"), QStringLiteral("--gif"), QStringLiteral("--json")});
  ASSERT_EQ(started.exitCode, 0) << started.output << "\n" << running.output();
  ASSERT_TRUE(eventually([&] {
    const CommandRun now = pictavoCommand({QStringLiteral("record"), QStringLiteral("status"), QStringLiteral("--json")});
    return now.answer().value("elapsed_seconds", 0.0) >= 1.5;
  }, std::chrono::seconds(30)));
  const CommandRun stopped = pictavoCommand({QStringLiteral("record"), QStringLiteral("stop"), QStringLiteral("--json")});
  ASSERT_EQ(stopped.exitCode, 0) << stopped.output << "\n" << running.output();
  const std::vector<std::filesystem::path> gifs = filesNamed(CaptureStore::defaultDirectory(), "recording.gif");
  ASSERT_EQ(gifs.size(), 1u) << stopped.output;
  const QStringList size = probed(gifs.front(), QStringLiteral("stream=width,height"));
  ASSERT_FALSE(size.isEmpty());
  const QStringList sides = size.front().trimmed().split(u',');
  ASSERT_EQ(sides.size(), 2) << size.front().toStdString();
  EXPECT_LE(sides[0].toInt(), 1280);
  EXPECT_EQ(stopped.answer().value("pixel_width", 0), sides[0].toInt()) << stopped.output;
  EXPECT_EQ(stopped.answer().value("pixel_height", 0), sides[1].toInt()) << stopped.output;
}

}  // namespace
}  // namespace pictavo
