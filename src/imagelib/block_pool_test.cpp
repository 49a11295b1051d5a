#include "imagelib/block_pool.h"

#include "imagelib/png_path.h"
#include "imagelib/test_support.h"

#include <gtest/gtest.h>

namespace pictavo::imagelib {
namespace {

// The quantiser of a screen-sized picture works in the pool's blocks, gives them all back, and a second run in
// the same (used) blocks comes out the same.
TEST(ImageLibBlockPool, TheQuantiserWorksInThePoolsBlocks) {
  const Bytes png = testing::pngOf(testing::screenshot(1920, 1080));
  Parameters p;
  p.pngQuality = 80;
  const Bytes first = compress_png(png, p, std::nullopt).value();
  EXPECT_EQ(BlockPool::work().blocksInUse(), 0u);
  EXPECT_GT(BlockPool::work().freeBlocks(), 0u);
  EXPECT_EQ(compress_png(png, p, std::nullopt).value(), first);
  EXPECT_EQ(BlockPool::work().blocksInUse(), 0u);
}

TEST(ImageLibBlockPool, TheLosslessOptimiserWorksInThePoolsBlocks) {
  const Bytes png = testing::pngOf(testing::screenshot(1920, 1080));
  Parameters p;
  p.pngLossless = 1;
  p.pngPreset = 2;
  const Bytes first = compress_png(png, p, std::nullopt).value();
  EXPECT_EQ(BlockPool::work().blocksInUse(), 0u);
  EXPECT_GT(BlockPool::work().freeBlocks(), 0u);
  EXPECT_EQ(compress_png(png, p, std::nullopt).value(), first);
  EXPECT_TRUE(testing::samePixels(testing::peerDecode(first), testing::peerDecode(png)));
}

}  // namespace
}  // namespace pictavo::imagelib
