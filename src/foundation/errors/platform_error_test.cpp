#include "foundation/errors/platform_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace pictavo {
namespace {

TEST(PlatformErrorTest, TheDiskErrorsAUserMeetsSayWhatToDoWithOrWithoutAFile) {
  const struct {
    int code;
    std::optional<std::filesystem::path> file;
    const char* sentence;
  } rows[] = {
      {EROFS, "/media/stick/Take.mp4", "“Take.mp4” is on a disk that can't be written to. Choose another place, then try again."},
      {EROFS, std::nullopt, "The disk can't be written to. Choose another place, then try again."},
      {ENOSPC, std::nullopt, "There isn't enough space to save it. Free up some space on the disk, then try again."},
      {ENOENT, "/h/gone.png", "“gone.png” is no longer there."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.sentence);
    EXPECT_EQ(PlatformError::posix(row.code, row.file).message(), QString::fromUtf8(row.sentence));
  }
}

}  // namespace
}  // namespace pictavo
