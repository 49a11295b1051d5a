#include "platform/memory/block_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pictavo::memory {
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

// A block taken either way the pool hands them out: malloc-like (the image library's work buffers) or leased
// (the grabs' pixels).
enum class Road { Allocated, Leased };

class Block {
 public:
  Block(BlockPool& pool, Road road, std::size_t bytes) : pool_(&pool) {
    if (road == Road::Leased) {
      lease_ = pool.lease(bytes);
      data_ = lease_.data();
    } else {
      data_ = pool.allocate(bytes);
    }
  }
  Block(Block&& other) noexcept
      : pool_(other.pool_), lease_(std::move(other.lease_)), data_(std::exchange(other.data_, nullptr)) {}
  ~Block() { release(); }

  void* data() const { return data_; }
  auto* bytes() const { return static_cast<std::uint8_t*>(data_); }
  void release() {
    if (!data_) return;
    if (lease_) lease_ = BlockPool::Lease();
    else pool_->deallocate(data_);
    data_ = nullptr;
  }

 private:
  BlockPool* pool_;
  BlockPool::Lease lease_;
  void* data_ = nullptr;
};

const char* nameOf(Road road) { return road == Road::Leased ? "leased" : "allocated"; }

TEST(BlockPoolTest, TheNextBlockReusesAFreedOneThatFitsIt) {
  struct Row {
    const char* name;
    std::size_t first;
    std::size_t second;
    bool reused;
  };
  const Row rows[] = {
      {"same size", kPicture, kPicture, true},
      {"a little smaller", kPicture, kPicture - 4096 * 3 - 5, true},
      {"a smaller screen", kPicture, 1600 * 900 * 4, true},
      {"less than half", kPicture, kPicture / 3, false},
      {"larger", kPicture, kPicture + 8192, false},
  };
  for (Road road : {Road::Allocated, Road::Leased}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(nameOf(road)) + ", " + row.name);
      BlockPool pool(limits(2, 1h), "test-blocks");
      Block first(pool, road, row.first);
      ASSERT_NE(first.data(), nullptr);
      const void* address = first.data();
      first.release();
      EXPECT_EQ(pool.freeBlocks(), 1u);
      Block second(pool, road, row.second);
      ASSERT_NE(second.data(), nullptr);
      EXPECT_EQ(second.data() == address, row.reused);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second.data()) % (road == Road::Leased ? 4096 : 16), 0u);
      std::memset(second.data(), 0xab, row.second);  // all of it is writable
      EXPECT_EQ(pool.blocksInUse(), 1u);
    }
  }
}

TEST(BlockPoolTest, ABlockInUseIsNeverHandedOutAgain) {
  for (Road road : {Road::Allocated, Road::Leased}) {
    SCOPED_TRACE(nameOf(road));
    BlockPool pool(limits(4, 1h), "test-blocks");
    Block a(pool, road, kPicture);
    std::memset(a.data(), 1, kPicture);
    std::optional<Block> b(Block(pool, road, kPicture));
    ASSERT_NE(a.data(), b->data());
    std::memset(b->data(), 2, kPicture);
    const void* freed = b->data();
    b.reset();
    Block c(pool, road, kPicture);
    EXPECT_EQ(c.data(), freed);
    std::memset(c.data(), 3, kPicture);
    EXPECT_EQ(a.bytes()[0], 1);
    EXPECT_EQ(a.bytes()[kPicture - 1], 1);
    EXPECT_EQ(pool.blocksInUse(), 2u);
  }
}

TEST(BlockPoolTest, AtMostTheKeptNumberOfFreeBlocksIsHeldAndNoneOnceIdle) {
  for (Road road : {Road::Allocated, Road::Leased}) {
    SCOPED_TRACE(nameOf(road));
    BlockPool pool(limits(2, 1h), "test-blocks");
    {
      std::vector<Block> blocks;
      for (int i = 0; i < 6; ++i) blocks.emplace_back(pool, road, kPicture);
      EXPECT_EQ(pool.blocksInUse(), 6u);
    }
    EXPECT_TRUE(eventually([&] { return pool.freeBlocks() == 2; }));
    EXPECT_EQ(pool.blocksInUse(), 0u);

    BlockPool brief(limits(2, 300ms), "test-blocks");
    { Block once(brief, road, kPicture); }
    { Block once(brief, road, kPicture * 2); }
    EXPECT_TRUE(eventually([&] { return brief.freeBlocks() == 0; }));
    // And the pool maps afresh afterwards.
    Block again(brief, road, kPicture);
    ASSERT_NE(again.data(), nullptr);
    std::memset(again.data(), 0, kPicture);
  }
}

TEST(BlockPoolTest, SmallBlocksComeFromTheCLibrary) {
  BlockPool pool(limits(2, 1h), "test-blocks");
  void* small = pool.allocate(1000);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(small) % 16, 0u);
  EXPECT_EQ(pool.blocksInUse(), 0u);
  pool.deallocate(small);
  pool.deallocate(nullptr);
  EXPECT_EQ(pool.allocate(SIZE_MAX - 8), nullptr);
  EXPECT_EQ(pool.freeBlocks(), 0u);
  // A lease is only ever a mapped block: none for small or impossible sizes.
  EXPECT_FALSE(pool.lease(1000));
  EXPECT_FALSE(pool.lease(SIZE_MAX - 8));
  EXPECT_EQ(pool.blocksInUse(), 0u);
}

TEST(BlockPoolTest, BlocksGoBackFromAnyThread) {
  for (Road road : {Road::Allocated, Road::Leased}) {
    SCOPED_TRACE(nameOf(road));
    BlockPool pool(limits(3, 1h), "test-blocks");
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
      workers.emplace_back([&pool, road, t] {
        for (int i = 0; i < 10; ++i) {
          Block block(pool, road, kPicture);
          std::memset(block.data(), t, kPicture);
          EXPECT_EQ(block.bytes()[kPicture / 2], t);
        }
      });
    }
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(pool.blocksInUse(), 0u);
    EXPECT_TRUE(eventually([&] { return pool.freeBlocks() <= 3; }));
  }
}

TEST(BlockPoolTest, LeasesMayOutliveThePoolAndEndOnAnyThread) {
  std::vector<BlockPool::Lease> survivors;
  {
    BlockPool pool(limits(1, 1h), "test-blocks");
    for (int i = 0; i < 3; ++i) {
      survivors.push_back(pool.lease(kPicture));
      ASSERT_TRUE(survivors.back());
      std::memset(survivors.back().data(), i + 1, kPicture);
    }
    pool.lease(kPicture);  // a free one at the end, unmapped with the pool
  }
  EXPECT_EQ(static_cast<std::uint8_t*>(survivors[2].data())[kPicture - 1], 3);
  survivors.pop_back();
  std::thread([&] { survivors.clear(); }).join();
}

// A backing of the caller's (the grabs' shared memory): its blocks are mapped and ended through it, with its tag
// on each lease and each block unmapped once, whether it ends idle, beyond the kept ones or with the pool.
TEST(BlockPoolTest, ABackingMapsAndEndsEveryBlockOnceWithItsTag) {
  struct Ledger {
    std::mutex mutex;
    std::vector<std::uint32_t> mapped, unmapped;
  };
  auto ledger = std::make_shared<Ledger>();
  BlockPool::Backing backing;
  backing.map = [ledger](std::size_t bytes) -> BlockPool::Mapped {
    std::lock_guard lock(ledger->mutex);
    const auto tag = std::uint32_t(100 + ledger->mapped.size());
    ledger->mapped.push_back(tag);
    return {::operator new(bytes), bytes, tag};
  };
  backing.unmap = [ledger](const BlockPool::Mapped& block) {
    std::lock_guard lock(ledger->mutex);
    ledger->unmapped.push_back(block.tag);
    ::operator delete(block.address);
  };
  const auto unmapped = [&] {
    std::lock_guard lock(ledger->mutex);
    return ledger->unmapped;
  };
  {
    BlockPool pool(limits(1, 1h), "test-blocks", backing);
    BlockPool::Lease first = pool.lease(kPicture);
    BlockPool::Lease second = pool.lease(kPicture);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first.tag(), 100u);
    EXPECT_EQ(second.tag(), 101u);
    first = {};
    second = {};
    // One free block is kept; the older one goes.
    ASSERT_TRUE(eventually([&] { return unmapped().size() == 1; }));
    EXPECT_EQ(unmapped(), std::vector<std::uint32_t>{100});
    BlockPool::Lease again = pool.lease(kPicture);
    EXPECT_EQ(again.tag(), 101u);
    void* allocated = pool.allocate(kPicture);  // the malloc-like road maps through it too
    ASSERT_TRUE(allocated);
    pool.deallocate(allocated);
  }
  EXPECT_EQ(ledger->mapped, (std::vector<std::uint32_t>{100, 101, 102}));
  std::vector<std::uint32_t> ended = unmapped();
  std::ranges::sort(ended);
  EXPECT_EQ(ended, (std::vector<std::uint32_t>{100, 101, 102}));
}

}  // namespace
}  // namespace pictavo::memory
