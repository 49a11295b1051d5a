#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <new>
#include <mutex>
#include <thread>
#include <vector>

namespace pictavo::imagelib {

// Large work buffers mapped once and reused. The quantiser's and the optimiser's buffers are picture-sized and
// made on whichever pool thread runs them; through the C library each of those threads would keep its own freed
// set in its arena.
// Here a few stay for the next picture and the rest go back to the system, all of them after a while idle.
// Smaller blocks come from the C library as usual. Thread-safe; blocks must go back before the pool ends.
class BlockPool {
 public:
  struct Limits {
    std::size_t kept = 8;                   // free blocks held for the next pictures
    std::chrono::milliseconds idle{20000};  // a free block unused this long is given back to the system
    std::size_t smallest = 1 << 20;
  };

  explicit BlockPool(Limits limits);
  ~BlockPool();
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  // Aligned as malloc's blocks are; null when nothing can be had.
  void* allocate(std::size_t bytes);
  void deallocate(void* block);

  std::size_t freeBlocks() const;
  std::size_t blocksInUse() const;

  // The pool of the quantiser's and the lossless optimiser's picture-sized buffers; never destroyed.
  static BlockPool& work();

 private:
  using Clock = std::chrono::steady_clock;
  struct Mapping {
    void* address = nullptr;
    std::size_t bytes = 0;
    Clock::time_point freed;
  };

  void unmapBeyond(std::size_t count);
  void reap();

  Limits limits_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Mapping> free_;  // oldest first
  std::size_t inUse_ = 0;
  bool stopping_ = false;
  std::thread reaper_;
};

// A vector whose storage comes from the work pool.
template <typename T>
struct WorkAllocator {
  using value_type = T;
  WorkAllocator() = default;
  template <typename U>
  WorkAllocator(const WorkAllocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    void* block = BlockPool::work().allocate(n * sizeof(T));
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* p, std::size_t) { BlockPool::work().deallocate(p); }
  friend bool operator==(const WorkAllocator&, const WorkAllocator&) { return true; }
};

using WorkBytes = std::vector<std::uint8_t, WorkAllocator<std::uint8_t>>;

}  // namespace pictavo::imagelib
