#include "capture/engine/recording/ffmpeg_error.h"

#include <gtest/gtest.h>

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

namespace pictavo {
namespace {

// A recording or an export that fails on a full or read-only disk says so in the application's words; other codes
// keep FFmpeg's.
TEST(FFmpegErrorTest, DiskErrorsAreSaidAsTheApplicationSaysThem) {
  EXPECT_EQ(ffmpegErrorText(AVERROR(EROFS)),
            QStringLiteral("The disk can't be written to. Choose another place, then try again."));
  EXPECT_EQ(ffmpegErrorText(AVERROR(ENOSPC)),
            QStringLiteral("There isn't enough space to save it. Free up some space on the disk, then try again."));
  EXPECT_EQ(ffmpegErrorText(AVERROR_INVALIDDATA), QStringLiteral("Invalid data found when processing input"));
}

}  // namespace
}  // namespace pictavo
