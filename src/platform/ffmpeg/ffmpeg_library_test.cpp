#include "platform/ffmpeg/ffmpeg_library.h"

#include "platform/log/log.h"
#include "platform/testing/child_process.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace pictavo {
namespace {

constexpr const char* standInVariable = "PICTAVO_TEST_FFMPEG_STAND_IN";

QStringList& logged() {
  static QStringList lines;
  return lines;
}

// What a caller gets from a libavformat that cannot be opened, with the other libraries there: run in a child whose
// library path starts at a folder holding a libavformat that is no library.
void callWithoutLibavformat() {
  Log::setTestSink([](const QString& line) { logged().push_back(line); });
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(avformat_alloc_context(), nullptr);
    AVFormatContext* input = nullptr;
    EXPECT_EQ(avformat_open_input(&input, "movie.mp4", nullptr, nullptr), AVERROR(ENOSYS));
    avformat_close_input(&input);
    EXPECT_EQ(input, nullptr);
    AVFrame* frame = av_frame_alloc();
    EXPECT_NE(frame, nullptr);
    av_frame_free(&frame);
  }
  Log::setTestSink(nullptr);
  ASSERT_EQ(logged().size(), 1) << logged().join(u'\n').toStdString();
  EXPECT_TRUE(logged().front().contains(QStringLiteral("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR))))
      << logged().front().toStdString();
}

TEST(FFmpegLibraryTest, ALibraryThatCannotBeOpenedIsLoggedOnceAndItsCallsFailAsFFmpegsOwnDo) {
  if (std::getenv(standInVariable)) return callWithoutLibavformat();
  const QTemporaryDir made;
  ASSERT_TRUE(made.isValid());
  const std::filesystem::path folder = made.path().toStdString();
  std::ofstream(folder / ("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR))) << "not a library";
  const std::filesystem::path output = folder / "child.log";
  pid_t child = testing::spawnQuiet(
      {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=FFmpegLibraryTest.*"},
      {{"LD_LIBRARY_PATH", folder.string()}, {standInVariable, "1"}}, -1, output.string());
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  std::ifstream written(output);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << std::string(std::istreambuf_iterator<char>(written), {});
}

}  // namespace
}  // namespace pictavo
