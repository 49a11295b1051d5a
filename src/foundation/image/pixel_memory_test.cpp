#include "foundation/image/pixel_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <thread>

namespace pictavo {
namespace {

constexpr std::size_t screenBytes = std::size_t(1920) * 1080 * 4;

// Bytes the allocator holds in blocks mapped for themselves, in every arena.
std::size_t mappedBytes() { return mallinfo2().hblkhd; }

// Screen-sized buffers asked for and freed one after another, as captures do: each is mapped on its own and
// gone from the process once freed, not only the first.
void expectEachBufferReturned() {
  for (int capture = 0; capture < 3; ++capture) {
    const std::size_t before = mappedBytes();
    void* pixels = std::malloc(screenBytes);
    ASSERT_NE(pixels, nullptr);
    EXPECT_GE(mappedBytes(), before + screenBytes) << "capture " << capture;
    std::free(pixels);
    EXPECT_EQ(mappedBytes(), before) << "capture " << capture;
  }
}

TEST(PixelMemory, screenSizedBuffersGoBackToTheSystemOnEveryThread) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks its own way";
#endif
  ASSERT_TRUE(PixelMemory::returnLargeBlocksToSystem());
  const struct {
    const char* where;
    bool worker;
  } cases[] = {{"main thread", false}, {"worker thread", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    if (c.worker) {
      std::thread worker(expectEachBufferReturned);
      worker.join();
    } else {
      expectEachBufferReturned();
    }
  }
}

}  // namespace
}  // namespace pictavo
