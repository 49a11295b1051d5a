#include "imagelib/block_pool.h"

#include <sys/mman.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace pictavo::imagelib {

namespace {

// Every block starts with this, so that one free function serves both kinds.
struct alignas(16) BlockHeader {
  std::size_t mapped;  // 0 for a block from the C library
  std::size_t spare;
};

std::size_t pageRounded(std::size_t bytes) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

}  // namespace

BlockPool::BlockPool(Limits limits) : limits_(limits) {}

BlockPool::~BlockPool() {
  std::thread reaper;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    unmapBeyond(0);
    reaper = std::move(reaper_);
    changed_.notify_all();
  }
  if (reaper.joinable()) reaper.join();
}

void* BlockPool::allocate(std::size_t bytes) {
  if (bytes > SIZE_MAX - 2 * sizeof(BlockHeader) - 65536) return nullptr;
  const std::size_t whole = bytes + sizeof(BlockHeader);
  if (whole < limits_.smallest) {
    auto* header = static_cast<BlockHeader*>(std::malloc(whole));
    if (!header) return nullptr;
    header->mapped = 0;
    return header + 1;
  }
  void* address = nullptr;
  std::size_t mapped = 0;
  {
    std::lock_guard lock(mutex_);
    // The smallest free block that fits without wasting more than half of itself.
    auto best = free_.end();
    for (auto it = free_.begin(); it != free_.end(); ++it) {
      if (it->bytes >= whole && it->bytes / 2 <= whole && (best == free_.end() || it->bytes < best->bytes)) best = it;
    }
    if (best != free_.end()) {
      address = best->address;
      mapped = best->bytes;
      free_.erase(best);
      ++inUse_;
    }
  }
  if (!address) {
    mapped = pageRounded(whole);
    address = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) return nullptr;
    std::lock_guard lock(mutex_);
    ++inUse_;
  }
  auto* header = static_cast<BlockHeader*>(address);
  header->mapped = mapped;
  return header + 1;
}

void BlockPool::deallocate(void* block) {
  if (!block) return;
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  if (header->mapped == 0) return std::free(header);
  std::lock_guard lock(mutex_);
  --inUse_;
  free_.push_back({header, header->mapped, Clock::now()});
  if (stopping_) return unmapBeyond(0);
  if (!reaper_.joinable()) reaper_ = std::thread([this] { reap(); });
  changed_.notify_one();
}

void BlockPool::unmapBeyond(std::size_t count) {
  while (free_.size() > count) {
    ::munmap(free_.front().address, free_.front().bytes);
    free_.erase(free_.begin());
  }
}

// Unmapping is left to this thread, off the quantiser's road.
void BlockPool::reap() {
  ::pthread_setname_np(::pthread_self(), "imagelib-blocks");
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    unmapBeyond(limits_.kept);
    const Clock::time_point now = Clock::now();
    while (!free_.empty() && free_.front().freed + limits_.idle <= now) {
      ::munmap(free_.front().address, free_.front().bytes);
      free_.erase(free_.begin());
    }
    if (free_.empty()) changed_.wait(lock);
    else changed_.wait_until(lock, free_.front().freed + limits_.idle);
  }
}

std::size_t BlockPool::freeBlocks() const {
  std::lock_guard lock(mutex_);
  return free_.size();
}

std::size_t BlockPool::blocksInUse() const {
  std::lock_guard lock(mutex_);
  return inUse_;
}

BlockPool& BlockPool::work() {
  static auto* pool = new BlockPool(Limits{});
  return *pool;
}

}  // namespace pictavo::imagelib
