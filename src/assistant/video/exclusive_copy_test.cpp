#include "assistant/video/exclusive_copy.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ExclusiveCopy, CopiesOnlyToAFreeNameAndNeverThroughALink) {
  QTemporaryDir dir;
  const fs::path root = dir.path().toStdString();
  const fs::path from = root / "export.mp4";
  std::ofstream(from) << std::string(200'000, 'x');

  ASSERT_TRUE(ExclusiveCopy::copy(from, root / "copy.mp4"));
  EXPECT_EQ(contents(root / "copy.mp4"), contents(from));

  std::ofstream(root / "taken.mp4") << "mine";
  const auto taken = ExclusiveCopy::copy(from, root / "taken.mp4");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().code, EEXIST);
  EXPECT_EQ(contents(root / "taken.mp4"), "mine");

  // A link planted at the name, dangling or not, is neither followed nor removed.
  std::ofstream(root / "victim") << "kept";
  for (const char* target : {"victim", "nowhere"}) {
    const fs::path link = root / (std::string("link-") + target);
    fs::create_symlink(root / target, link);
    EXPECT_FALSE(ExclusiveCopy::copy(from, link));
    EXPECT_TRUE(fs::is_symlink(link));
  }
  EXPECT_EQ(contents(root / "victim"), "kept");
  EXPECT_FALSE(fs::exists(root / "nowhere"));

  EXPECT_FALSE(ExclusiveCopy::copy(root / "missing.mp4", root / "never.mp4"));
  EXPECT_FALSE(fs::exists(root / "never.mp4"));
}

}  // namespace
}  // namespace pictavo
