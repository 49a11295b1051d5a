#include "imagelib/block_pool.h"

#include "imagelib/png_path.h"
#include "imagelib/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace pictavo::imagelib {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kPicture = 1920 * 1080 * 4;

BlockPool::Limits limits(std::size_t kept, std::chrono::milliseconds idle) {
  BlockPool::Limits l;
  l.kept = kept;
  l.idle = idle;
  return l;
}

bool eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(ImageLibBlockPool, TheNextBlockReusesAFreedOneThatFitsIt) {
  struct Row {
    const char* name;
    std::size_t first;
    std::size_t second;
    bool reused;
  };
  const Row rows[] = {
      {"same size", kPicture, kPicture, true},
      {"a little smaller", kPicture, kPicture - 4096 * 3 - 5, true},
      {"less than half", kPicture, kPicture / 3, false},
      {"larger", kPicture, kPicture + 8192, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BlockPool pool(limits(2, 1h));
    void* first = pool.allocate(row.first);
    ASSERT_NE(first, nullptr);
    pool.deallocate(first);
    void* second = pool.allocate(row.second);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second == first, row.reused);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second) % 16, 0u);
    std::memset(second, 0xab, row.second);  // all of it is writable
    pool.deallocate(second);
  }
}

TEST(ImageLibBlockPool, ABlockInUseIsNeverHandedOutAgain) {
  BlockPool pool(limits(4, 1h));
  auto* a = static_cast<std::uint8_t*>(pool.allocate(kPicture));
  std::memset(a, 1, kPicture);
  auto* b = static_cast<std::uint8_t*>(pool.allocate(kPicture));
  ASSERT_NE(a, b);
  std::memset(b, 2, kPicture);
  pool.deallocate(b);
  auto* c = static_cast<std::uint8_t*>(pool.allocate(kPicture));
  EXPECT_EQ(c, b);
  std::memset(c, 3, kPicture);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(a[kPicture - 1], 1);
  EXPECT_EQ(pool.blocksInUse(), 2u);
  pool.deallocate(a);
  pool.deallocate(c);
}

TEST(ImageLibBlockPool, AtMostTheKeptNumberOfFreeBlocksIsHeldAndNoneOnceIdle) {
  BlockPool pool(limits(2, 1h));
  std::vector<void*> blocks;
  for (int i = 0; i < 6; ++i) blocks.push_back(pool.allocate(kPicture));
  for (void* b : blocks) pool.deallocate(b);
  EXPECT_TRUE(eventually([&] { return pool.freeBlocks() == 2; }));
  EXPECT_EQ(pool.blocksInUse(), 0u);

  BlockPool brief(limits(2, 300ms));
  brief.deallocate(brief.allocate(kPicture));
  brief.deallocate(brief.allocate(kPicture * 2));
  EXPECT_TRUE(eventually([&] { return brief.freeBlocks() == 0; }));
  void* again = brief.allocate(kPicture);
  ASSERT_NE(again, nullptr);
  std::memset(again, 0, kPicture);
  brief.deallocate(again);
}

TEST(ImageLibBlockPool, SmallBlocksComeFromTheCLibrary) {
  BlockPool pool(limits(2, 1h));
  void* small = pool.allocate(1000);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(small) % 16, 0u);
  EXPECT_EQ(pool.blocksInUse(), 0u);
  pool.deallocate(small);
  pool.deallocate(nullptr);
  EXPECT_EQ(pool.allocate(SIZE_MAX - 8), nullptr);
  EXPECT_EQ(pool.freeBlocks(), 0u);
}

TEST(ImageLibBlockPool, BlocksGoBackFromAnyThread) {
  BlockPool pool(limits(3, 1h));
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&pool, t] {
      for (int i = 0; i < 10; ++i) {
        auto* block = static_cast<std::uint8_t*>(pool.allocate(kPicture));
        std::memset(block, t, kPicture);
        EXPECT_EQ(block[kPicture / 2], t);
        pool.deallocate(block);
      }
    });
  }
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(pool.blocksInUse(), 0u);
  EXPECT_TRUE(eventually([&] { return pool.freeBlocks() <= 3; }));
}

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
