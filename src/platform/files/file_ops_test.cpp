#include "platform/files/file_ops.h"

#include "platform/paths/app_paths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

std::string contentsOf(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::path(std::getenv("TMPDIR")) / "files";
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
};

TEST_F(FileOpsTest, AtomicWriteReplacesTheFileAndLeavesNoTemporaries) {
  const fs::path file = folder / "doc.json";
  ASSERT_TRUE(FileOps::writeAtomically(file, std::string_view("old")));
  ASSERT_TRUE(FileOps::writeAtomically(file, std::string_view("new contents")));
  EXPECT_EQ(contentsOf(file), "new contents");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// Where the file system clones, the clone holds the same bytes; where it cannot (ext4, tmpfs), nothing is left
// behind for the caller's copy to trip over. Never over something already there.
TEST_F(FileOpsTest, ACloneIsWholeOrLeavesNothingAndNeverReplacesAFile) {
  const fs::path source = folder / "take.mp4";
  ASSERT_TRUE(FileOps::writeAtomically(source, std::string_view("movie bytes")));
  const fs::path clone = folder / "clone.mp4";
  if (FileOps::cloneFile(source, clone)) {
    EXPECT_EQ(contentsOf(clone), "movie bytes");
  } else {
    EXPECT_FALSE(fs::exists(fs::symlink_status(clone)));
  }

  const fs::path existing = folder / "existing.mp4";
  ASSERT_TRUE(FileOps::writeAtomically(existing, std::string_view("keep")));
  EXPECT_FALSE(FileOps::cloneFile(source, existing));
  EXPECT_EQ(contentsOf(existing), "keep");
  EXPECT_FALSE(FileOps::cloneFile(folder / "missing.mp4", folder / "other.mp4"));
  EXPECT_FALSE(fs::exists(folder / "other.mp4"));
}

TEST_F(FileOpsTest, AtomicWriteGivesTheRequestedModeWhateverTheUmask) {
  const mode_t previous = ::umask(0077);
  const fs::path file = folder / "shared.png";
  ASSERT_TRUE(FileOps::writeAtomically(file, std::string_view("x"), 0644));
  ::umask(previous);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(FileOpsTest, AFailedAtomicWriteLeavesTheOldFileAsItWas) {
  const fs::path file = folder / "keep.txt";
  ASSERT_TRUE(FileOps::writeAtomically(file, std::string_view("precious")));
  // The target name is now a folder, so the final rename must fail.
  const fs::path blocked = folder / "blocked";
  fs::create_directories(blocked / "inside");
  auto result = FileOps::writeAtomically(blocked, std::string_view("data"));
  ASSERT_FALSE(result);
  EXPECT_EQ(contentsOf(file), "precious");
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
  EXPECT_FALSE(result.error().message().empty());
}

TEST_F(FileOpsTest, ExclusiveCreateRefusesAnythingAlreadyThereEvenADanglingLink) {
  const fs::path file = folder / "taken";
  auto first = FileOps::createExclusive(file);
  ASSERT_TRUE(first);
  ::close(*first);
  auto second = FileOps::createExclusive(file);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().code, EEXIST);

  const fs::path link = folder / "link";
  fs::create_symlink(folder / "nowhere", link);
  EXPECT_FALSE(FileOps::createExclusive(link));
  EXPECT_FALSE(fs::exists(folder / "nowhere"));
}

TEST_F(FileOpsTest, ReplaceFolderExchangesWithAnExistingFolderAndMovesIntoANewName) {
  const fs::path target = folder / "item";
  const fs::path staged = folder / ".pending-item";
  fs::create_directories(staged);
  std::ofstream(staged / "v") << "1";
  ASSERT_TRUE(FileOps::replaceFolder(staged, target));
  EXPECT_EQ(contentsOf(target / "v"), "1");
  EXPECT_FALSE(fs::exists(staged));

  fs::create_directories(staged);
  std::ofstream(staged / "v") << "2";
  ASSERT_TRUE(FileOps::replaceFolder(staged, target));
  EXPECT_EQ(contentsOf(target / "v"), "2");
  EXPECT_EQ(contentsOf(staged / "v"), "1");  // the old folder, for the caller to remove
}

TEST_F(FileOpsTest, ReadFileRefusesFilesOverTheLimit) {
  const fs::path file = folder / "big";
  std::ofstream(file) << std::string(1000, 'x');
  EXPECT_EQ(FileOps::readFile(file, 1000).value().size(), 1000u);
  auto refused = FileOps::readFile(file, 999);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, EFBIG);
  EXPECT_EQ(FileOps::readFile(folder / "missing").error().code, ENOENT);
}

TEST_F(FileOpsTest, ACopyForANamedPathReplacesARegularFileAndNothingElse) {
  const fs::path source = folder / "movie.mp4";
  std::ofstream(source) << "frames";
  std::ofstream(folder / "old.mp4") << "old";
  fs::create_symlink(folder / "old.mp4", folder / "link.mp4");
  ASSERT_TRUE(FileOps::copyOverRegularFile(source, folder / "old.mp4"));
  EXPECT_EQ(contentsOf(folder / "old.mp4"), "frames");
  ASSERT_TRUE(FileOps::copyOverRegularFile(source, folder / "new.mp4"));
  EXPECT_EQ(contentsOf(folder / "new.mp4"), "frames");
  std::ofstream(folder / "old.mp4") << "kept";
  const auto refused = FileOps::copyOverRegularFile(source, folder / "link.mp4");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, EEXIST);
  EXPECT_TRUE(fs::is_symlink(folder / "link.mp4"));
  EXPECT_EQ(contentsOf(folder / "old.mp4"), "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4);
}

// A write that fails before anything is placed names the file asked for, never the staged one beside it.
TEST_F(FileOpsTest, AFailedWriteForANamedPathNamesThatPath) {
  const std::string bytes = "png";
  for (const fs::path& named : {fs::path("/proc/self/mem"), folder / "missing" / "shot.png"}) {
    const auto refused = FileOps::writeOverRegularFile(named, std::as_bytes(std::span(bytes)));
    ASSERT_FALSE(refused) << named;
    EXPECT_EQ(refused.error().path, named);
    EXPECT_EQ(refused.error().message().find(".tmp"), std::string::npos) << refused.error().message();
  }
}

TEST_F(FileOpsTest, ReadFileRefusesAFifoWithoutWaitingForAWriter) {
  const fs::path fifo = folder / "settings.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto reading = std::async(std::launch::async, [&] { return FileOps::readFile(fifo); });
  if (reading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    // Let the blocked open go, so the test ends with its failure instead of hanging.
    ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    FAIL() << "reading a FIFO waited for a writer";
  }
  const auto refused = reading.get();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, EINVAL);
}

// A file of a folder of the application's own is read only as that folder's own regular file: nothing a link
// leads to, in the file's name or its folder's, and no FIFO waited on.
TEST_F(FileOpsTest, AnUnlinkedReadRefusesLinksOutAndAnythingButARegularFile) {
  const fs::path outside = folder / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "events.json") << "outside";
  const fs::path own = folder / "item";
  fs::create_directories(own);
  std::ofstream(own / "own.json") << "own";
  fs::create_symlink(outside / "events.json", own / "link.json");
  ASSERT_EQ(::mkfifo((own / "fifo.json").c_str(), 0600), 0);
  fs::create_directory(own / "folder.json");
  fs::create_directory_symlink(outside, folder / "linked-item");
  const struct {
    fs::path file;
    int refusal;
  } rows[] = {
      {own / "link.json", ELOOP},
      {folder / "linked-item" / "events.json", ENOTDIR},
      {own / "fifo.json", EINVAL},
      {own / "folder.json", EINVAL},
      {own / "missing.json", ENOENT},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const auto read = FileOps::readUnlinkedFile(row.file);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, row.refusal);
  }
  EXPECT_EQ(FileOps::readUnlinkedFile(own / "own.json").value(), "own");
  EXPECT_EQ(FileOps::readUnlinkedFile(own / "own.json", 2).error().code, EFBIG);
}

}  // namespace
}  // namespace pictavo
