#include "app/recording_session_launch.h"

#include "app/app_quit_preparation.h"
#include "foundation/media_work/media_work.h"
#include "platform/testing/event_loop.h"
#include "recording/session/recording_recovery.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

// A repair left from the launch must not hold up quitting: the recording's part of the quit preparation stops
// it, and the folder waits, untouched, for the next launch.
TEST(RecordingSessionLaunch, QuittingStopsTheLaunchRepairAndAnswers) {
  const fs::path folder = RecordingRecovery::directory() / "Left";
  fs::create_directories(folder);
  std::ofstream(folder / RecordingRecovery::videoFileName) << "a movie cut short";
  const RecordingRecovery::Prober saved = RecordingRecovery::prober();
  auto probing = std::make_shared<std::atomic<bool>>(false);
  RecordingRecovery::prober() = [probing](const fs::path&, const RecordingRecovery::StopFlag* stop) {
    *probing = true;
    if (stop) stop->wait(false);
    return std::optional<RecordingRecovery::Media>();
  };
  RecordingRecovery::recoverAtLaunch();
  ASSERT_TRUE(processEventsUntil([&] { return probing->load(); }));

  AppQuitPreparation preparation(finishRecordingForQuit, {}, {}, {}, {});
  std::optional<bool> answer;
  preparation.prepare([&](bool clean) { answer = clean; });
  ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
  EXPECT_TRUE(*answer);
  EXPECT_EQ(MediaWork::count(), 0);
  EXPECT_TRUE(fs::exists(folder / RecordingRecovery::videoFileName));
  EXPECT_FALSE(fs::exists(RecordingRecovery::damagedDirectory(RecordingRecovery::directory())));
  RecordingRecovery::prober() = saved;
}

}  // namespace
}  // namespace pictavo
