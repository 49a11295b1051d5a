#include "media/export/frame_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace pictavo {
namespace {

using Pipeline = FramePipeline<int, int>;

// Counts the frames handed to `draw` but not yet taken, and the most there ever were.
struct InFlight {
  std::atomic<int> now{0}, most{0};
  void enter() {
    const int n = ++now;
    for (int seen = most.load(); n > seen && !most.compare_exchange_weak(seen, n);) {
    }
  }
};

std::function<std::optional<int>()> counting(int count, std::atomic<int>& decoded) {
  return [count, &decoded]() -> std::optional<int> {
    const int i = decoded.load();
    if (i >= count) return std::nullopt;
    ++decoded;
    return i;
  };
}

TEST(FramePipeline, HandsFramesOnInOrderWithinItsBound) {
  struct Row {
    int workers;
    std::size_t frames, frameBytes, bytes;
    std::size_t capacity;
  };
  const Row rows[] = {
      {4, 8, 100, 10'000, 8},  // bounded in frames
      {4, 8, 100, 300, 3},     // bounded in bytes: fewer threads draw, as more could not hand on
      {1, 8, 100, 10'000, 8},
      {3, 8, 100, 50, 1},      // a frame larger than the budget is still drawn, one at a time
  };
  for (const Row& row : rows) {
    std::atomic<int> decoded{0};
    InFlight inFlight;
    // Early frames take longest, so later ones finish first and must wait their turn.
    Pipeline pipeline({row.workers, row.frames, row.frameBytes, row.bytes}, counting(60, decoded), [&](int& i) {
      inFlight.enter();
      if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return i * 10;
    });
    EXPECT_EQ(pipeline.capacity(), row.capacity);
    EXPECT_LE(pipeline.workers(), row.capacity);
    for (int expected = 0; expected < 60; ++expected) {
      const auto frame = pipeline.take();
      ASSERT_TRUE(frame) << expected;
      EXPECT_EQ(*frame, expected * 10);
      --inFlight.now;
    }
    EXPECT_FALSE(pipeline.take());
    EXPECT_LE(std::size_t(inFlight.most.load()), row.capacity + 1) << row.bytes;
  }
}

TEST(FramePipeline, AbortWakesTheTakerAndStopsDecoding) {
  std::atomic<int> decoded{0};
  std::atomic<bool> release{false};
  auto pipeline = std::make_shared<Pipeline>(Pipeline::Limits{2, 4, 1, 100}, counting(1'000'000, decoded), [&](int& i) {
    while (i == 0 && !release.load()) std::this_thread::yield();
    return i;
  });
  // Frame 0 never finishes while held, so the taker waits until the abort.
  std::thread aborter([&] {
    while (decoded.load() < 3) std::this_thread::yield();
    pipeline->abort();
    release = true;
  });
  EXPECT_FALSE(pipeline->take());
  aborter.join();
  pipeline->stop();
  const int after = decoded.load();
  EXPECT_LT(after, 1'000'000);
  EXPECT_FALSE(pipeline->take());
  EXPECT_EQ(decoded.load(), after);
}

TEST(FramePipeline, EndsWhenDecodingEndsEarly) {
  Pipeline pipeline({3, 6, 1, 100}, [] { return std::optional<int>(); }, [](int& i) { return i; });
  EXPECT_FALSE(pipeline.take());
}

}  // namespace
}  // namespace pictavo
