#include "app/recording_session_launch.h"

#include "app/app_quit_preparation.h"
#include "app/interface_services.h"
#include "foundation/media_work/media_work.h"
#include "media/export/video_export.h"
#include "platform/testing/event_loop.h"
#include "recording/interface/coordinator/recording_coordinator_fixture.h"
#include "recording/interface/coordinator/recording_session_chrome.h"
#include "recording/interface/pill/recording_finishing_card.h"
#include "recording/interface/pill/recording_finishing_view.h"
#include "recording/session/recording_recovery.h"
#include "recording/session/recording_services.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>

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

// A GIF recording's finishing card follows the conversion the application installs: the export's progress
// reaches it as it comes.
TEST(RecordingSessionLaunch, AGIFRecordingsCardShowsTheConversionsProgress) {
  installInterfaceServices();
  RecordingCoordinator& coordinator = RecordingCoordinator::shared();
  const RecordingServices::EngineFactory savedEngine = RecordingServices::engine();
  std::shared_ptr<testing::ScriptedEngine> engine;
  RecordingServices::engine() = [&] { return engine = std::make_shared<testing::ScriptedEngine>(); };
  testing::MemoryLibrary library;
  coordinator.library = &library;
  // The quick export's writer, scripted: a quarter done, then three quarters once the card has shown the first.
  struct Script {
    std::mutex lock;
    std::condition_variable changed;
    int seen = 0;  // percentages the card has shown: 1 after 25 %, 2 after 75 %
  };
  auto script = std::make_shared<Script>();
  const VideoExport::GIFWriter savedWriter = VideoExport::gifWriter();
  VideoExport::gifWriter() = [script](const fs::path&, const VideoEdit&, const VideoExport::Events&, int,
                                      VideoResolution, const fs::path& output, VideoExportTask&,
                                      const std::function<void(double)>& progress)
      -> std::expected<void, VideoExportError> {
    progress(0.25);
    std::unique_lock guard(script->lock);
    script->changed.wait(guard, [&] { return script->seen >= 1; });
    // Reported until shown: a report close behind the last one is dropped by the export's throttle.
    while (script->seen < 2) {
      progress(0.75);
      script->changed.wait_for(guard, std::chrono::milliseconds(20));
    }
    std::ofstream(output, std::ios::binary) << "GIF89a";
    return {};
  };
  const fs::path movie = RecordingRecovery::directory() / "G" / RecordingRecovery::videoFileName;
  fs::create_directories(movie.parent_path());
  std::ofstream(movie) << "movie";

  RecordingTarget target;
  target.rect = QRectF(100, 100, 640, 480);
  RecordingOptions options;
  options.format = RecordingFormat::gif;
  options.countdown = 0;
  ASSERT_TRUE(coordinator.start(target, options));
  engine->started();
  coordinator.stop();
  RecordingResult result;
  result.fileURL = movie;
  result.duration = 3;
  engine->onFinish(result);
  RecordingFinishingCard& card = static_cast<RecordingSessionChrome&>(coordinator.chrome()).finishingCard();
  const auto shows = [&](double share) {
    return card.view() && card.view()->percentShown() &&
           card.view()->percentText() == RecordingFinishingView::percentString(share);
  };
  for (const double share : {0.25, 0.75}) {
    ASSERT_TRUE(processEventsUntil([&] { return shows(share); })) << share;
    {
      std::lock_guard guard(script->lock);
      ++script->seen;
    }
    script->changed.notify_all();
  }
  ASSERT_TRUE(processEventsUntil([&] { return coordinator.state().is(RecordingState::Kind::idle); }));
  ASSERT_EQ(library.filed.size(), 1u);
  EXPECT_EQ(library.filed[0].fileURL.extension(), ".gif");
  coordinator.library = nullptr;
  VideoExport::gifWriter() = savedWriter;
  RecordingServices::engine() = savedEngine;
}

}  // namespace
}  // namespace pictavo
