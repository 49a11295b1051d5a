#pragma once

#include "platform/memory/block_pool.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace pictavo::imagelib {

// The quantiser's and the optimiser's picture-sized buffers come from BlockPool::work().
using memory::BlockPool;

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
