#include "foundation/files/disk_space.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

class DiskSpaceTest : public ::testing::Test {
 protected:
  void TearDown() override { DiskSpace::setCapacityProvider({}); }
  void answer(std::optional<std::int64_t> available) {
    DiskSpace::setCapacityProvider([this, available](const std::filesystem::path&, std::int64_t needed) {
      asked_ = needed;
      return available;
    });
  }
  std::int64_t asked_ = -1;
};

TEST_F(DiskSpaceTest, NeedsTheBytesPlusTheMargin) {
  answer(1000 + DiskSpace::safetyMargin);
  EXPECT_TRUE(DiskSpace::ensureAvailable(1000, "/x/file.png"));
  EXPECT_EQ(asked_, 1000 + DiskSpace::safetyMargin);
  answer(999 + DiskSpace::safetyMargin);
  const auto refused = DiskSpace::ensureAvailable(1000, "/x/file.png");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().is(PlatformError::cocoaDomain, 640));
  EXPECT_EQ(refused.error().url, std::filesystem::path("/x/file.png"));

  answer(DiskSpace::safetyMargin - 1);
  EXPECT_FALSE(DiskSpace::ensureAvailable(0, "/x"));
  EXPECT_FALSE(DiskSpace::ensureAvailable(-50, "/x"));
  EXPECT_EQ(asked_, DiskSpace::safetyMargin);
  answer(std::nullopt);
  EXPECT_TRUE(DiskSpace::ensureAvailable(INT64_MAX, "/x"));
}

TEST_F(DiskSpaceTest, AFileNotYetWrittenIsMeasuredOnItsFolder) {
  QTemporaryDir folder;
  const std::filesystem::path missing = std::filesystem::path(folder.path().toStdString()) / "a" / "b.png";
  const auto available = DiskSpace::availableCapacity(missing, 1);
  ASSERT_TRUE(available);
  EXPECT_GT(*available, 0);
  EXPECT_TRUE(DiskSpace::availableDiskSpace(missing));
  EXPECT_FALSE(DiskSpace::availableDiskSpace("relative-and-missing"));
  EXPECT_TRUE(DiskSpace::ensureAvailable(0, missing));
  EXPECT_FALSE(DiskSpace::ensureAvailable(INT64_MAX - 5, missing));
}

}  // namespace
}  // namespace pictavo
