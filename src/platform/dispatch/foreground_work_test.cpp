#include "platform/dispatch/foreground_work.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

TEST(ForegroundWork, WaitingGoesOnAtOnceWhenNothingIsWaitedFor) {
  auto waited = std::async(std::launch::async, [] { ForegroundWork::waitUntilNone(); });
  EXPECT_EQ(waited.wait_for(60s), std::future_status::ready);
}

TEST(ForegroundWork, WaitingHoldsUntilTheLastScopeEnds) {
  std::optional<ForegroundWork::Scope> first(std::in_place), second(std::in_place);
  std::promise<void> waiting;
  auto waited = std::async(std::launch::async, [&] {
    waiting.set_value();
    ForegroundWork::waitUntilNone();
  });
  waiting.get_future().wait();
  EXPECT_EQ(waited.wait_for(100ms), std::future_status::timeout);
  first.reset();
  EXPECT_EQ(waited.wait_for(100ms), std::future_status::timeout);
  second.reset();
  EXPECT_EQ(waited.wait_for(60s), std::future_status::ready);
}

}  // namespace
}  // namespace pictavo
