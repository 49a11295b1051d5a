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
      {ENOTDIR, "/h/notes.txt/a.png", "Part of the path to “a.png” is a file, not a folder."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.sentence);
    EXPECT_EQ(PlatformError::posix(row.code, row.file).message(), QString::fromUtf8(row.sentence));
  }
}

// A write names the user's file; a missing folder is said of the folder, not of the file that was to be made.
TEST(PlatformErrorTest, AFailedWriteIsSaidOfTheFileOrOfItsMissingFolder) {
  const struct {
    int code;
    const char* file;
    const char* sentence;
  } rows[] = {
      {ENOENT, "/h/Gone Folder/take.srt", "“Gone Folder” is no longer there."},
      {EROFS, "/media/stick/take.srt", "“take.srt” is on a disk that can't be written to. Choose another place, then try again."},
      {ENOTDIR, "/h/notes.txt/take.srt", "Part of the path to “take.srt” is a file, not a folder."},
      {EACCES, "/h/take.srt", "Pictavo isn't allowed to use “take.srt”. Check its permissions, then try again."},
      {EEXIST, "/h/take.srt", "“take.srt” is a folder or a link, so it can't be replaced. Choose another name, then try again."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.sentence);
    const PlatformError error = PlatformError::writing({row.code, "replace", "/h/.take.srt.x1.tmp"}, row.file);
    EXPECT_EQ(error.message(), QString::fromUtf8(row.sentence));
    EXPECT_TRUE(error.is(PlatformError::posixDomain, row.code));
  }
}

}  // namespace
}  // namespace pictavo
