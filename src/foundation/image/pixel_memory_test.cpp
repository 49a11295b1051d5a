#include "foundation/image/pixel_memory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pictavo {
namespace {

constexpr std::size_t screenBytes = std::size_t(1920) * 1080 * 4;

// Pages of [address, address + bytes) that are resident.
std::size_t residentPages(const void* address, std::size_t bytes) {
  const auto page = std::size_t(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(address) / page * page;
  const std::size_t length = reinterpret_cast<std::uintptr_t>(address) + bytes - start;
  std::vector<unsigned char> map((length + page - 1) / page);
  if (mincore(reinterpret_cast<void*>(start), length, map.data()) != 0) return map.size();
  std::size_t resident = 0;
  for (unsigned char p : map) resident += p & 1;
  return resident;
}

// A screenshot's pixels made and freed on a worker after an earlier one raised the library's threshold, so that
// they stay in the worker's arena, as captures' do.
struct FreedScreenshot {
  const void* pixels = nullptr;
  // Keeps the pixels off the top of the arena, which is trimmed on its own.
  void* after = nullptr;

  FreedScreenshot() {
    std::thread worker([this] {
      std::free(std::malloc(screenBytes + 4096));
      void* made = std::malloc(screenBytes);
      after = std::malloc(64);
      std::memset(made, 0x5a, screenBytes);
      pixels = made;
      std::free(made);
    });
    worker.join();
  }
  ~FreedScreenshot() { std::free(after); }
  std::size_t resident() const { return residentPages(pixels, screenBytes); }
};

// Of some two thousand pages, the one that heads the free block and a few that small allocations carve from it
// meanwhile may stay.
constexpr std::size_t releasedAtMost = 16;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitizerAllocator = true;
#else
constexpr bool sanitizerAllocator = false;
#endif

TEST(PixelMemory, aFreedScreenshotLeavesTheProcessOnceItsPagesAreReleased) {
  if (sanitizerAllocator) GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks its own way";
  const FreedScreenshot shot;
  ASSERT_GT(shot.resident(), screenBytes / 4096 / 2) << "the arena keeps freed pixels resident";
  PixelMemory::releaseFreePages();
  EXPECT_LE(shot.resident(), releasedAtMost);
}

TEST(PixelMemory, theRunningApplicationReleasesThemByItself) {
  if (sanitizerAllocator) GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks its own way";
  const std::unique_ptr<QObject> releasing(PixelMemory::releaseFreePagesEvery(std::chrono::milliseconds(20)));
  const FreedScreenshot shot;
  ASSERT_GT(shot.resident(), screenBytes / 4096 / 2);
  const QDeadlineTimer deadline(30000);
  while (shot.resident() > releasedAtMost && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  EXPECT_LE(shot.resident(), releasedAtMost);
}

}  // namespace
}  // namespace pictavo
