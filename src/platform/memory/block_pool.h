#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace pictavo::memory {

// Large blocks mapped once and reused. Picture-sized buffers are made on many threads; freed through the C
// library, each thread would keep its own freed set in its arena. Here a few stay for the next picture (their
// pages warm) and the rest go back to the system, all of them after a while idle; unmapping happens on the
// pool's own thread, never on the caller's. Smaller requests come from the C library as usual. Thread-safe.
class BlockPool {
  struct State;

 public:
  struct Limits {
    std::size_t kept = 8;                   // free blocks held for the next pictures
    std::chrono::milliseconds idle{20000};  // a free block unused this long is given back to the system
    std::size_t smallest = 1 << 20;
  };

  // One block as its backing mapped it; `tag` is the backing's own name for it.
  struct Mapped {
    void* address = nullptr;
    std::size_t bytes = 0;
    std::uint32_t tag = 0;
  };
  // Where blocks come from: by default this process's anonymous memory. `map` is asked for a whole number of
  // pages and gives a page-aligned block of that size, or a null address; `unmap` ends one, on any thread.
  struct Backing {
    std::function<Mapped(std::size_t bytes)> map;
    std::function<void(const Mapped&)> unmap;
  };

  // One mapped block, handed back when the lease ends; it may outlive the pool.
  class Lease {
   public:
    Lease() = default;
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&& other) noexcept;
    ~Lease();

    void* data() const { return address_; }
    std::uint32_t tag() const { return tag_; }
    explicit operator bool() const { return address_ != nullptr; }

   private:
    friend class BlockPool;
    std::shared_ptr<State> state_;
    void* address_ = nullptr;
    std::size_t bytes_ = 0;
    std::uint32_t tag_ = 0;
  };

  // `threadName` names the thread that unmaps (at most 15 characters).
  BlockPool(Limits limits, const char* threadName, Backing backing = {});
  ~BlockPool();
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  // Aligned as malloc's blocks are; null when nothing can be had. Blocks must go back before the pool ends.
  void* allocate(std::size_t bytes);
  void deallocate(void* block);

  // A page-aligned block of at least `bytes`; empty when `bytes` is below the smallest or nothing can be mapped.
  Lease lease(std::size_t bytes);

  std::size_t freeBlocks() const;
  std::size_t blocksInUse() const;

  // The pool of the image library's picture-sized work buffers (the quantiser's, the lossless optimiser's);
  // never destroyed.
  static BlockPool& work();

 private:
  std::shared_ptr<State> state_;
};

}  // namespace pictavo::memory
