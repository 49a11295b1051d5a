#include "platform/memory/process_allocator.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <stdio.h>

#include <barrier>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace pictavo::memory {
namespace {

// The C library's arenas, as it reports them.
int arenaCount() {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* stream = ::open_memstream(&text, &size);
  ::malloc_info(0, stream);
  std::fclose(stream);
  const std::string xml(text, size);
  std::free(text);
  int count = 0;
  for (std::size_t at = xml.find("<heap nr="); at != std::string::npos; at = xml.find("<heap nr=", at + 1)) ++count;
  return count;
}

TEST(ProcessAllocatorTest, ManyThreadsAllocatingAtOnceShareTheCappedArenas) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator stands in for the C library's";
#endif
  configureProcessAllocator();
  constexpr int kThreads = 48;
  std::barrier allAllocated(kThreads + 1);
  std::barrier released(kThreads + 1);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      void* block = std::malloc(4096);
      allAllocated.arrive_and_wait();
      released.arrive_and_wait();
      std::free(block);
    });
  }
  allAllocated.arrive_and_wait();
  const int arenas = arenaCount();
  released.arrive_and_wait();
  for (std::thread& t : threads) t.join();
  EXPECT_GE(arenas, 1);
  EXPECT_LE(arenas, processArenaCap());
}

// What the process holds resident grows by what it touches.
TEST(ProcessAllocatorTest, TheResidentSizeCountsTouchedPages) {
  const std::int64_t before = residentBytes();
  ASSERT_GT(before, 0);
  std::vector<char> touched(64u << 20, 1);
  EXPECT_GE(residentBytes(), before + std::int64_t(touched.size()) / 2);
}

}  // namespace
}  // namespace pictavo::memory
