// Captures mixed with our own windows opening, closing and sliding on sway, as a user works there: none is
// refused, no picture holds one of our windows, and afterwards every kind of capture still works.
#include "app/own_windows_mix_wayland.h"

#include "platform/testing/kept_settings.h"
#include "platform/testing/removed_paths.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using testsupport::MixCapture;

std::string tail(const std::string& log) { return log.size() > 4000 ? log.substr(log.size() - 4000) : log; }

TEST(OwnWindowsMixedWaylandTest, CapturesBetweenOurWindowsOpeningClosingAndSlidingAreNeverRefusedNorStuck) {
  const testing::KeptSettings keptSettings{AppSettings::shared().defaults()};
  const testing::RemovedPaths ownHistory{{AppPaths::applicationSupport() / "Captures"}};
  testsupport::SwayMixDesk desk;
  const std::string error = desk.start();
  ASSERT_TRUE(error.empty()) << error;
  testsupport::RunningApplication& running = desk.running();
  testsupport::SwayMix& mix = desk.mix();

  int refused = 0;
  for (int n = 0; n < testsupport::SwayMix::kCycle; ++n) {
    const MixCapture done = mix.step(n);
    refused += done.outcome == MixCapture::Outcome::refused;
    EXPECT_TRUE(done.outcome == MixCapture::Outcome::taken && done.detail.empty())
        << "step " << n << ": " << done.what << ": " << done.detail << "\n" << tail(running.output());
  }
  EXPECT_EQ(refused, 0);
  for (const MixCapture& done : mix.everyKindOnce()) {
    EXPECT_TRUE(done.outcome == MixCapture::Outcome::taken && done.detail.empty())
        << "after the mix, " << done.what << ": " << done.detail << "\n" << tail(running.output());
  }
  EXPECT_TRUE(running.isRunning()) << tail(running.output());
}

}  // namespace
}  // namespace pictavo
