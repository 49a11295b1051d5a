#include "platform/memory/block_pool.h"

#include <sys/mman.h>
#include <pthread.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace pictavo::memory {

namespace {

// Every block of allocate() starts with this, so that one free function serves both kinds.
struct alignas(16) BlockHeader {
  std::size_t mapped;  // 0 for a block from the C library
  std::size_t tag;     // the backing's, for a mapped block
};

std::size_t pageRounded(std::size_t bytes) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

}  // namespace

// Shared with every lease, so a block that outlives the pool still has somewhere to go back to.
struct BlockPool::State {
  using Clock = std::chrono::steady_clock;
  struct Mapping {
    Mapped block;
    Clock::time_point freed;
  };

  Limits limits;
  const char* threadName;
  Backing backing;
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::vector<Mapping> free;  // oldest first
  std::size_t inUse = 0;
  bool stopping = false;
  std::thread reaper;

  State(Limits l, const char* name, Backing b) : limits(l), threadName(name), backing(std::move(b)) {}

  // At least `bytes` (already at or above the smallest); null address when nothing can be mapped.
  Mapping take(std::size_t bytes) {
    {
      std::lock_guard lock(mutex);
      // The smallest free block that fits without wasting more than half of itself.
      auto best = free.end();
      for (auto it = free.begin(); it != free.end(); ++it) {
        const std::size_t size = it->block.bytes;
        if (size >= bytes && size / 2 <= bytes && (best == free.end() || size < best->block.bytes)) best = it;
      }
      if (best != free.end()) {
        const Mapping mapping = *best;
        free.erase(best);
        ++inUse;
        return mapping;
      }
    }
    const std::size_t whole = pageRounded(bytes);
    Mapped block;
    if (backing.map) {
      block = backing.map(whole);
    } else {
      block.bytes = whole;
      block.address = ::mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (block.address == MAP_FAILED) block.address = nullptr;
    }
    if (!block.address) return {};
    std::lock_guard lock(mutex);
    ++inUse;
    return {block, {}};
  }

  void unmap(const Mapped& block) const {
    if (backing.unmap) backing.unmap(block);
    else ::munmap(block.address, block.bytes);
  }

  void giveBack(const Mapped& block) {
    std::lock_guard lock(mutex);
    --inUse;
    free.push_back({block, Clock::now()});
    if (stopping) return unmapBeyond(0);
    if (!reaper.joinable()) reaper = std::thread([this] { reap(); });
    changed.notify_one();
  }

  // Unmaps the oldest free blocks until at most `count` are left; the mutex is held.
  void unmapBeyond(std::size_t count) {
    while (free.size() > count) {
      unmap(free.front().block);
      free.erase(free.begin());
    }
  }

  void reap() {
    ::pthread_setname_np(::pthread_self(), threadName);
    std::unique_lock lock(mutex);
    while (!stopping) {
      unmapBeyond(limits.kept);
      const Clock::time_point now = Clock::now();
      while (!free.empty() && free.front().freed + limits.idle <= now) {
        unmap(free.front().block);
        free.erase(free.begin());
      }
      if (free.empty()) changed.wait(lock);
      else changed.wait_until(lock, free.front().freed + limits.idle);
    }
  }
};

BlockPool::Lease::Lease(Lease&& other) noexcept
    : state_(std::move(other.state_)),
      address_(std::exchange(other.address_, nullptr)),
      bytes_(std::exchange(other.bytes_, 0)),
      tag_(std::exchange(other.tag_, 0)) {}

BlockPool::Lease& BlockPool::Lease::operator=(Lease&& other) noexcept {
  if (this != &other) {
    Lease gone(std::move(*this));
    state_ = std::move(other.state_);
    address_ = std::exchange(other.address_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
    tag_ = std::exchange(other.tag_, 0);
  }
  return *this;
}

BlockPool::Lease::~Lease() {
  if (address_) state_->giveBack({address_, bytes_, tag_});
}

BlockPool::BlockPool(Limits limits, const char* threadName, Backing backing)
    : state_(std::make_shared<State>(limits, threadName, std::move(backing))) {}

BlockPool::~BlockPool() {
  std::thread reaper;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->unmapBeyond(0);
    reaper = std::move(state_->reaper);
    state_->changed.notify_all();
  }
  if (reaper.joinable()) reaper.join();
}

void* BlockPool::allocate(std::size_t bytes) {
  if (bytes > SIZE_MAX - 2 * sizeof(BlockHeader) - 65536) return nullptr;
  const std::size_t whole = bytes + sizeof(BlockHeader);
  if (whole < state_->limits.smallest) {
    auto* header = static_cast<BlockHeader*>(std::malloc(whole));
    if (!header) return nullptr;
    header->mapped = 0;
    return header + 1;
  }
  const State::Mapping mapping = state_->take(whole);
  if (!mapping.block.address) return nullptr;
  auto* header = static_cast<BlockHeader*>(mapping.block.address);
  header->mapped = mapping.block.bytes;
  header->tag = mapping.block.tag;
  return header + 1;
}

void BlockPool::deallocate(void* block) {
  if (!block) return;
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  if (header->mapped == 0) return std::free(header);
  state_->giveBack({header, header->mapped, static_cast<std::uint32_t>(header->tag)});
}

BlockPool::Lease BlockPool::lease(std::size_t bytes) {
  Lease lease;
  if (bytes < state_->limits.smallest || bytes > SIZE_MAX - 65536) return lease;
  const State::Mapping mapping = state_->take(bytes);
  if (!mapping.block.address) return lease;
  lease.state_ = state_;
  lease.address_ = mapping.block.address;
  lease.bytes_ = mapping.block.bytes;
  lease.tag_ = mapping.block.tag;
  return lease;
}

std::size_t BlockPool::freeBlocks() const {
  std::lock_guard lock(state_->mutex);
  return state_->free.size();
}

std::size_t BlockPool::blocksInUse() const {
  std::lock_guard lock(state_->mutex);
  return state_->inUse;
}

BlockPool& BlockPool::work() {
  static auto* pool = new BlockPool(Limits{}, "imagelib-blocks");
  return *pool;
}

}  // namespace pictavo::memory
