// What the source selection's setup bar and selection changes reach while the user chooses: the camera
// preview, the editor choice and the speaker notes.
#include "recording/interface/coordinator/recording_coordinator.h"

#include "capture/engine/recording/recording_latency.h"
#include "platform/log/log.h"
#include "recording/interface/coordinator/recording_coordinator_fixture.h"
#include "recording/session/recording_settings.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace pictavo {
namespace {

using Kind = RecordingState::Kind;
using std::chrono::milliseconds;

struct SelectionWiringTest : testing::CoordinatorTest {
  SelectionWiringTest() {
    coordinator->hooks.openSelection = [this](const RecordingOptions&, const std::optional<RecordingLastSource>&,
                                              RecordingCoordinator::Hooks::SelectionCallbacks given) {
      callbacks = std::move(given);
      return true;
    };
    coordinator->hooks.selectionArea = [this] { return selectionArea; };
  }

  void select(bool showsCamera) {
    RecordingOptions options = optionsWith(0);
    options.showsCamera = showsCamera;
    RecordingSettings::setRecordingOptions(settings_, options);
    coordinator->beginSelection(std::nullopt, false);
    ASSERT_TRUE(coordinator->state().is(Kind::selecting));
  }
  std::vector<std::string> cameraLog() const {
    std::vector<std::string> camera;
    std::copy_if(log.begin(), log.end(), std::back_inserter(camera), [](const std::string& line) {
      return line.starts_with("camera");
    });
    return camera;
  }

  RecordingCoordinator::Hooks::SelectionCallbacks callbacks;
  std::optional<QRectF> selectionArea = QRectF(10, 20, 300, 200);
};

TEST_F(SelectionWiringTest, TheCameraPreviewFollowsTheSelectionTheOptionsAndThePermission) {
  ASSERT_NO_FATAL_FAILURE(select(true));
  EXPECT_TRUE(cameraLog().empty()) << "the preview waits for the next turn of the main queue";
  timers.advance(milliseconds(0));
  EXPECT_EQ(cameraLog(), std::vector<std::string>{"camera 10,20"});

  selectionArea = QRectF(50, 60, 300, 200);
  callbacks.selectionChanged();
  RecordingOptions off = coordinator->options();
  off.showsCamera = false;
  callbacks.change(off);
  RecordingOptions on = off;
  on.showsCamera = true;
  RecordingAccess::authorizationStatus() = [](RecordingAccess::MediaType type) {
    return type == RecordingAccess::MediaType::video ? RecordingAccess::Status::denied
                                                     : RecordingAccess::Status::authorized;
  };
  callbacks.change(on);
  EXPECT_EQ(cameraLog(), (std::vector<std::string>{"camera 10,20", "camera 50,60", "camera none", "camera none"}));

  // Once the selection has ended towards a recording, the bubble is the recording's.
  callbacks.start(area(), std::nullopt);
  callbacks.selectionChanged();
  EXPECT_EQ(cameraLog().size(), 4u);
}

TEST_F(SelectionWiringTest, TheBarsSwitchesStoreTheEditorChoiceAndShowOrHideTheNotes) {
  ASSERT_NO_FATAL_FAILURE(select(false));
  callbacks.toggleEditor(true);
  EXPECT_TRUE(settings_.recordingOpensEditor());
  callbacks.toggleEditor(false);
  EXPECT_FALSE(settings_.recordingOpensEditor());
  callbacks.toggleNotes(true);
  callbacks.toggleNotes(false);
  EXPECT_NE(std::find(log.begin(), log.end(), "notes shown"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "notes hidden"), log.end());
}

TEST_F(SelectionWiringTest, StepRecordingAndTheSettingsEndTheSelectionFirst) {
  using Callback = std::function<void()> RecordingCoordinator::Hooks::SelectionCallbacks::*;
  using Hook = std::function<void()> RecordingCoordinator::Hooks::*;
  struct Row {
    const char* name;
    Callback callback;
    Hook hook;
  };
  for (const Row& row : {Row{"steps", &RecordingCoordinator::Hooks::SelectionCallbacks::recordSteps,
                             &RecordingCoordinator::Hooks::startStepRecording},
                         Row{"settings", &RecordingCoordinator::Hooks::SelectionCallbacks::openSettings,
                             &RecordingCoordinator::Hooks::openRecordingSettings}}) {
    std::vector<std::string> order;
    coordinator->hooks.closeSelection = [&] { order.push_back("closed"); };
    coordinator->hooks.*row.hook = [&] {
      order.push_back(coordinator->state().is(Kind::idle) ? "next, idle" : "next, still selecting");
    };
    ASSERT_NO_FATAL_FAILURE(select(false));
    (callbacks.*row.callback)();
    EXPECT_EQ(order, (std::vector<std::string>{"closed", "next, idle"})) << row.name;
  }
}

// The latency log times the record command until the overlay is shown (the overlay ends the run); a
// selection that never opens leaves nothing for a later overlay to close.
TEST_F(SelectionWiringTest, TheLatencyLogTimesTheSelectionFromTheAskUntilShown) {
  using RecordingLatency::Run;
  static QStringList lines;
  Log::setTestSink([](const QString& line) {
    if (line.contains(QStringLiteral("(ms):"))) lines << line;
  });
  double now = 100;
  RecordingLatency::setUptimeSource([&] { return now; });
  bool opens = true;
  coordinator->hooks.openSelection = [&](const RecordingOptions&, const std::optional<RecordingLastSource>&,
                                         RecordingCoordinator::Hooks::SelectionCallbacks given) {
    callbacks = std::move(given);
    now += 0.0412;
    if (opens) RecordingLatency::end(Run::start, "selection");
    return opens;
  };
  ASSERT_NO_FATAL_FAILURE(select(false));
  callbacks.cancel();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("Recording start (ms): selection 41.2"))) << lines[0].toStdString();

  opens = false;
  coordinator->beginSelection(std::nullopt, false);
  ASSERT_TRUE(coordinator->state().is(Kind::idle));
  RecordingLatency::end(Run::start, "selection");
  EXPECT_EQ(lines.size(), 1);

  RecordingLatency::setUptimeSource(nullptr);
  Log::setTestSink(nullptr);
}

}  // namespace
}  // namespace pictavo
