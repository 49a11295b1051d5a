#include "platform/paths/app_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

TEST(AppPathsTest, FoldersFollowTheXdgVariables) {
  const fs::path home = std::getenv("HOME");
  EXPECT_EQ(AppPaths::applicationSupport(), fs::path(std::getenv("XDG_DATA_HOME")) / "Orbeni");
  EXPECT_EQ(AppPaths::configFolder(), fs::path(std::getenv("XDG_CONFIG_HOME")) / "Orbeni");
  EXPECT_EQ(AppPaths::caches(), fs::path(std::getenv("XDG_CACHE_HOME")) / "Orbeni");
  EXPECT_EQ(AppPaths::runtimeFolder(), fs::path(std::getenv("XDG_RUNTIME_DIR")) / "Orbeni");
  EXPECT_EQ(AppPaths::pictures(), home / "Pictures");

  ::setenv("XDG_DATA_HOME", "relative/path", 1);  // relative values are ignored
  EXPECT_EQ(AppPaths::applicationSupport(), home / ".local/share/Orbeni");
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(AppPaths::runtimeFolder(), AppPaths::applicationSupport());
}

TEST(AppPathsTest, TemporaryFoldersArePrivateUniqueAndEndInTheirName) {
  auto first = AppPaths::makeTemporaryFolder("Orbeni-Exports");
  auto second = AppPaths::makeTemporaryFolder("Orbeni-Exports", AppPaths::TemporarySize::large);
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(first->filename(), "Orbeni-Exports");
  EXPECT_TRUE(first->string().starts_with(AppPaths::runtimeFolder().string()));
  EXPECT_TRUE(second->string().starts_with(AppPaths::caches().string()));
  for (const fs::path& folder : {*first, first->parent_path()}) {
    struct stat info {};
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
  }
}

TEST(AppPathsTest, TemporaryFolderNamesThatLeaveTheirFolderAreRefused) {
  for (const char* name : {"", ".", "..", "../escape", "a/b"}) {
    EXPECT_FALSE(AppPaths::makeTemporaryFolder(name)) << name;
  }
}

TEST(AppPathsTest, APrivateFolderThatIsALinkIsRefused) {
  const fs::path real = fs::path(std::getenv("TMPDIR")) / "real";
  fs::create_directories(real);
  const fs::path link = fs::path(std::getenv("TMPDIR")) / "link";
  fs::create_directory_symlink(real, link);
  EXPECT_FALSE(AppPaths::ensurePrivateFolder(link));
  EXPECT_TRUE(AppPaths::ensurePrivateFolder(real / "new"));
}

}  // namespace
}  // namespace pictavo
