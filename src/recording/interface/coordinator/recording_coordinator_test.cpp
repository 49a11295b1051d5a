#include "recording/interface/coordinator/recording_coordinator.h"

#include "foundation/actions/app_action.h"
#include "foundation/actions/capture_mode.h"
#include "recording/session/recording_settings.h"
#include "recording/interface/coordinator/recording_coordinator_fixture.h"
#include "recording/interface/recording_devices.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Kind = RecordingState::Kind;
using testing::CoordinatorTest;
using std::chrono::milliseconds;

TEST_F(CoordinatorTest, CountsDownPreparedThenRecordsAndSpeaksEachPhase) {
  ASSERT_TRUE(coordinator->start(area(), optionsWith(3)));
  EXPECT_FALSE(coordinator->start(area(), optionsWith(3)));  // one recording at a time
  EXPECT_EQ(coordinator->state(), RecordingState::countdown(3));
  ASSERT_EQ(engines.size(), 1u);
  EXPECT_EQ(engine().calls, std::vector<std::string>{"prepare"});
  // Our windows are left out of the picture, the countdown card among them; no window number 0.
  EXPECT_EQ(engine().preparedExcluding, (std::vector<std::uint32_t>{12, 77}));

  timers.advance(milliseconds(1000));
  EXPECT_EQ(coordinator->state(), RecordingState::countdown(2));
  timers.advance(milliseconds(1000));
  EXPECT_EQ(coordinator->state(), RecordingState::countdown(1));
  timers.advance(milliseconds(1000));
  EXPECT_TRUE(coordinator->state().is(Kind::starting));
  EXPECT_EQ(log[0], "countdown 3");
  EXPECT_EQ(log[1], "countdown 2");
  EXPECT_EQ(log[2], "countdown 1");
  EXPECT_EQ(engines.size(), 1u);  // the prepared engine starts
  EXPECT_TRUE(std::holds_alternative<CaptureActivity::ScreenRecording>(ActivityMonitor::shared().current().value));

  engine().started();
  EXPECT_TRUE(coordinator->state().is(Kind::recording));
  coordinator->togglePause();
  EXPECT_EQ(ActivityMonitor::shared().current(), CaptureActivity{CaptureActivity::ScreenRecording{true}});
  coordinator->togglePause();
  EXPECT_EQ(spoken, (std::vector<std::string>{"Recording started", "Recording paused", "Recording resumed"}));
  EXPECT_EQ(engine().calls, (std::vector<std::string>{"prepare", "start", "pause", "resume"}));
}

TEST_F(CoordinatorTest, ActivityReturnsToARunningStepRecording) {
  const CaptureActivity steps{CaptureActivity::Recording{QDateTime(), 2, false}};
  coordinator->hooks.otherActivity = [&] { return std::optional(steps); };
  record();
  coordinator->stop();
  EXPECT_EQ(ActivityMonitor::shared().current(), steps);
}

// The recording ends before its controls are taken down, whatever stops it: a picture taken as they leave the
// screen may show them, where a compositing manager has not drawn the desktop in their place yet.
TEST_F(CoordinatorTest, TheRecordingEndsBeforeItsControlsAreTakenDown) {
  for (const bool byUser : {true, false}) {
    record();
    const auto takenDown = [&] { return std::ranges::count(log, "teardown"); };
    const auto before = takenDown();
    std::optional<std::ptrdiff_t> atStop;
    engine().onStop = [&] { atStop = takenDown(); };
    if (byUser) coordinator->stop();
    else coordinator->stop(RecordingStopReason::of(RecordingStopReason::Kind::lowDiskSpace));
    EXPECT_EQ(atStop, before) << (byUser ? "stopped by the user" : "stopped by a disk running full");
    EXPECT_GT(takenDown(), before);
    engine().finishWith(std::unexpected(RecordingEngineError(ScreenRecorderError::displayUnavailable())));
  }
}

TEST_F(CoordinatorTest, ToggleByState) {
  // Counting down: starts at once.
  ASSERT_TRUE(coordinator->start(area(), optionsWith(3)));
  coordinator->toggle();
  EXPECT_TRUE(coordinator->state().is(Kind::starting));
  // Starting: nothing.
  coordinator->toggle();
  EXPECT_TRUE(coordinator->state().is(Kind::starting));
  engine().started();
  // Recording: stops.
  coordinator->toggle();
  EXPECT_TRUE(coordinator->state().is(Kind::finishing));
  EXPECT_EQ(engine().stoppedWith, RecordingStopReason::of(RecordingStopReason::Kind::user));
  // Finishing: nothing.
  coordinator->toggle();
  EXPECT_TRUE(coordinator->state().is(Kind::finishing));
  EXPECT_EQ(engine().calls.back(), "stop");
}

TEST_F(CoordinatorTest, RestartAndDiscardAskOnlyAfterTenSeconds) {
  struct Case {
    const char* name;
    bool discard;
    double elapsed;
    bool answer;
    int asked;
    Kind after;
  };
  const Case cases[] = {
      {"discard at 10 s", true, 10.0, false, 0, Kind::idle},
      {"discard at 10.1 s, confirmed", true, 10.1, true, 1, Kind::idle},
      {"discard at 10.1 s, cancelled", true, 10.1, false, 1, Kind::recording},
      // With no countdown the new engine starts at once.
      {"restart at 10 s", false, 10.0, false, 0, Kind::starting},
      {"restart at 10.1 s, confirmed", false, 10.1, true, 1, Kind::starting},
      {"restart at 10.1 s, cancelled", false, 10.1, false, 1, Kind::recording},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    coordinator->hooks.announce = nullptr;
    record(optionsWith(0));
    asked = 0;
    answer = c.answer;
    engine().elapsedSeconds = c.elapsed;
    auto* recorded = &engine();
    if (c.discard) coordinator->discard();
    else coordinator->restart();
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(coordinator->state().kind, c.after);
    const bool dropped = c.after != Kind::recording;
    EXPECT_EQ(std::count(recorded->calls.begin(), recorded->calls.end(), "cancel"), dropped ? 1 : 0);
    if (c.after == Kind::starting) {
      EXPECT_NE(&engine(), recorded);
      engine().started();
      coordinator->stop();
      engine().finishWith(result(1));
    } else if (c.after == Kind::recording) {
      coordinator->stop();
      engine().finishWith(result(c.elapsed));
    }
    EXPECT_TRUE(coordinator->state().is(Kind::idle));
  }
  EXPECT_EQ(std::count(toasts.begin(), toasts.end(), "Recording discarded"), 2);
}

TEST_F(CoordinatorTest, ADialogAnsweredAfterTheRecordingEndedDoesNothing) {
  record(optionsWith(0));
  engine().elapsedSeconds = 30;
  coordinator->hooks.confirmDiscard = [this](double) {
    // The GIF limit ends the recording while the question is open.
    engine().finishWith(result(30, RecordingStopReason::Kind::gifLimit));
    return true;
  };
  coordinator->discard();
  EXPECT_EQ(library.filed.size(), 1u);
  EXPECT_TRUE(std::find(toasts.begin(), toasts.end(), "Recording discarded") == toasts.end());
  EXPECT_TRUE(coordinator->state().is(Kind::idle));
}

TEST_F(CoordinatorTest, AnswersOfAReplacedEngineAreIgnored) {
  record(optionsWith(0));
  auto first = engines.front();
  coordinator->restart();  // countdown 0: a new engine starts at once
  ASSERT_EQ(engines.size(), 2u);
  EXPECT_TRUE(coordinator->state().is(Kind::starting));
  EXPECT_FALSE(first->onFinish);
  first->started();  // a late answer of the dropped engine
  EXPECT_TRUE(coordinator->state().is(Kind::starting));
  engine().started();
  EXPECT_TRUE(coordinator->state().is(Kind::recording));
}

TEST_F(CoordinatorTest, MarkersByState) {
  coordinator->addMarker();
  EXPECT_EQ(toasts, std::vector<std::string>{"Not recording"});
  ASSERT_TRUE(coordinator->start(area(), optionsWith(0)));
  coordinator->addMarker();  // starting: nothing
  engine().started();
  coordinator->addMarker();
  coordinator->addMarker();
  EXPECT_EQ(coordinator->markerCount(), 2);
  coordinator->togglePause();
  coordinator->addMarker();
  EXPECT_EQ(std::count(engine().calls.begin(), engine().calls.end(), "marker"), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "flash"), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "beep"), 1);
  EXPECT_EQ(std::count(spoken.begin(), spoken.end(), "Marker added"), 2);
  EXPECT_EQ(toasts.size(), 1u);
}

TEST_F(CoordinatorTest, CancelActsOnlyDuringTheCountdown) {
  record();
  coordinator->cancel();
  EXPECT_TRUE(coordinator->state().is(Kind::recording));
  coordinator->stop();
  engine().finishWith(result(2));
  ASSERT_TRUE(coordinator->start(area(), optionsWith(3)));
  coordinator->cancel();
  EXPECT_TRUE(coordinator->state().is(Kind::idle));
  EXPECT_EQ(engine().calls.back(), "cancel");
  EXPECT_FALSE(engine().onFinish);
  timers.advance(milliseconds(5000));  // the countdown timer is gone
  EXPECT_TRUE(coordinator->state().is(Kind::idle));
}

TEST_F(CoordinatorTest, QuitWhileStartingWaitsForTheStart) {
  struct Case {
    bool startFails;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.startFails);
    ASSERT_TRUE(coordinator->start(area(), optionsWith(0)));
    std::vector<bool> replies;
    coordinator->prepareForQuit([&](bool value) { replies.push_back(value); });
    EXPECT_TRUE(replies.empty());
    if (c.startFails) {
      engine().startCompletion(RecordingError::unavailable);
      EXPECT_EQ(replies, std::vector<bool>{true});
      EXPECT_EQ(notices.back().title.toStdString(), "Recording couldn't start");
      EXPECT_EQ(notices.back().message.toStdString(), "Screen recording isn't available in this version of Pictavo.");
    } else {
      engine().started();
      // Stopped as soon as it started; answered once delivered, with nothing shown or saved.
      EXPECT_TRUE(coordinator->state().is(Kind::finishing));
      EXPECT_TRUE(replies.empty());
      engine().finishWith(result(1));
      EXPECT_EQ(replies, std::vector<bool>{true});
      EXPECT_TRUE(std::find(log.begin(), log.end(), "save") == log.end());
      EXPECT_TRUE(std::find(log.begin(), log.end(), "card") == log.end());
    }
    EXPECT_TRUE(coordinator->state().is(Kind::idle));
  }
  std::optional<bool> idleReply;
  coordinator->prepareForQuit([&](bool value) { idleReply = value; });
  EXPECT_EQ(idleReply, true);
}

TEST_F(CoordinatorTest, EngineFailureWhileRecordingAnswersAQuitWithFalse) {
  record();
  std::optional<bool> reply;
  coordinator->prepareForQuit([&](bool value) { reply = value; });
  engine().finishWith(std::unexpected(RecordingEngineError(ScreenRecorderError::noFrames())));
  EXPECT_EQ(reply, false);
  EXPECT_TRUE(coordinator->state().is(Kind::idle));
  EXPECT_EQ(notices.back().title.toStdString(), "Recording failed");
  EXPECT_EQ(notices.back().key, QStringLiteral("recording.failed"));
  EXPECT_TRUE(library.filed.empty());
}

TEST_F(CoordinatorTest, APreparationThatFailsShowsTheStartFailure) {
  RecordingServices::engine() = [this] {
    auto engine = std::make_shared<testing::ScriptedEngine>();
    engine->prepareError = RecordingError::unavailable;
    engines.push_back(engine);
    return engine;
  };
  EXPECT_TRUE(coordinator->start(area(), optionsWith(3)));
  EXPECT_TRUE(coordinator->state().is(Kind::idle));
  EXPECT_EQ(notices.back().title.toStdString(), "Recording couldn't start");
  EXPECT_EQ(std::count(log.begin(), log.end(), "teardown"), 1);
  // The command that asked for the start reads what the user was told; the next start forgets it.
  EXPECT_EQ(coordinator->lastStartFailure(), notices.back().message);
  EXPECT_FALSE(coordinator->lastStartFailure().isEmpty());
  RecordingServices::engine() = [this] {
    auto engine = std::make_shared<testing::ScriptedEngine>();
    engines.push_back(engine);
    return engine;
  };
  ASSERT_TRUE(coordinator->start(area(), optionsWith(3)));
  EXPECT_TRUE(coordinator->lastStartFailure().isEmpty());
}

// Options with a microphone the desktop refuses, so the start shows the permission card.
RecordingOptions withDeniedMicrophone() {
  RecordingAccess::authorizationStatus() = [](RecordingAccess::MediaType type) {
    return type == RecordingAccess::MediaType::audio ? RecordingAccess::Status::denied
                                                     : RecordingAccess::Status::authorized;
  };
  RecordingOptions options;
  options.countdown = 3;
  options.microphoneID = QStringLiteral("mic-1");
  return options;
}

// The notice's buttons act only during the countdown: it must not outlive it.
TEST_F(CoordinatorTest, APermissionNoticeClosesWhenTheCountdownEnds) {
  RecordingOptions saved;
  saved.microphoneID = QStringLiteral("mic-1");
  RecordingSettings::setRecordingOptions(settings_, saved);
  const RecordingOptions options = withDeniedMicrophone();
  ASSERT_TRUE(coordinator->start(area(), options));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].key, QStringLiteral("recording.permission"));
  EXPECT_EQ(notices[0].title.toStdString(), "Microphone permission needed");
  EXPECT_EQ(coordinator->state(), RecordingState::countdown(3));
  EXPECT_TRUE(engines.empty());  // nothing prepared while the notice is open

  coordinator->toggle();  // start now
  EXPECT_TRUE(coordinator->state().is(Kind::starting));
  EXPECT_TRUE(std::find(log.begin(), log.end(), "dismiss recording.permission") != log.end());
  // A late press of the notice's button does nothing to the running recording.
  notices[0].actions[0].handler();
  EXPECT_TRUE(coordinator->state().is(Kind::starting));
  EXPECT_EQ(coordinator->options().microphoneID, QStringLiteral("mic-1"));
}

// Closing the card with its close button ends the start: nothing stays pending for the next record shortcut.
TEST_F(CoordinatorTest, ClosingThePermissionNoticeEndsTheStart) {
  const RecordingOptions options = withDeniedMicrophone();
  ASSERT_TRUE(coordinator->start(area(), options));
  ASSERT_EQ(notices.size(), 1u);
  ASSERT_TRUE(notices[0].onClose);
  notices[0].onClose();
  EXPECT_TRUE(coordinator->state().is(Kind::idle));
  EXPECT_TRUE(engines.empty());
  // The next start is a new one, with its own checks and its own card.
  ASSERT_TRUE(coordinator->start(area(), options));
  EXPECT_EQ(notices.size(), 2u);
  EXPECT_EQ(coordinator->state(), RecordingState::countdown(3));
}

// With no camera at all the card says so; its button opens the recording settings, where cameras are chosen,
// and the start goes on waiting for an answer.
TEST_F(CoordinatorTest, WithNoCameraListedTheCardSaysNoneIsConnected) {
  const auto savedLister = RecordingDevices::lister();
  RecordingDevices::lister() = [] { return RecordingDevices::Snapshot{{{QStringLiteral("mic-1"), "Mic"}}, {}}; };
  RecordingDevices::resetForTesting();
  bool listed = false;
  RecordingDevices::refresh([&](const RecordingDevices::Snapshot&) { listed = true; });
  ASSERT_TRUE(processEventsUntil([&] { return listed; }));
  RecordingAccess::authorizationStatus() = [](RecordingAccess::MediaType type) {
    return type == RecordingAccess::MediaType::video ? RecordingAccess::Status::denied
                                                     : RecordingAccess::Status::authorized;
  };
  int settingsOpened = 0;
  coordinator->hooks.openRecordingSettings = [&] { ++settingsOpened; };
  RecordingOptions options = optionsWith(3);
  options.showsCamera = true;
  ASSERT_TRUE(coordinator->start(area(), options));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].title.toStdString(), "No camera is connected");
  ASSERT_EQ(notices[0].actions.size(), 2u);
  EXPECT_EQ(notices[0].actions[0].title.toStdString(), "Record Without Camera");
  EXPECT_EQ(notices[0].actions[1].title.toStdString(), "Open Settings");

  notices[0].actions[1].handler();
  EXPECT_EQ(settingsOpened, 1);
  EXPECT_EQ(coordinator->state(), RecordingState::countdown(3));
  ASSERT_EQ(notices.size(), 2u) << "the card comes back: the start still waits for its answer";
  // Chosen in Settings while the card waits: this recording takes it, and keeps what the start itself chose.
  RecordingOptions changed = RecordingSettings::recordingOptions(settings_);
  changed.framesPerSecond = 60;
  RecordingSettings::setRecordingOptions(settings_, changed);
  notices[1].actions[0].handler();  // "Record Without Camera"
  EXPECT_FALSE(coordinator->options().showsCamera);
  EXPECT_EQ(coordinator->options().framesPerSecond, 60);
  EXPECT_EQ(coordinator->options().countdown, 3);
  RecordingDevices::lister() = savedLister;
  RecordingDevices::resetForTesting();
}

TEST_F(CoordinatorTest, RecordWithoutMicrophoneKeepsTheSavedChoice) {
  RecordingOptions saved;
  saved.microphoneID = QStringLiteral("mic-1");
  RecordingSettings::setRecordingOptions(settings_, saved);
  bool requested = false;
  RecordingAccess::authorizationStatus() = [](RecordingAccess::MediaType) {
    return RecordingAccess::Status::notDetermined;
  };
  std::function<void(bool)> pending;
  RecordingAccess::requestAccess() = [&](RecordingAccess::MediaType, std::function<void(bool)> done) {
    requested = true;
    pending = std::move(done);
  };
  RecordingOptions options = optionsWith(0);
  options.microphoneID = QStringLiteral("mic-1");
  ASSERT_TRUE(coordinator->start(area(), options));
  ASSERT_TRUE(requested);
  pending(false);
  ASSERT_EQ(notices.size(), 1u);
  notices[0].actions[0].handler();  // "Record Without Microphone"
  EXPECT_TRUE(coordinator->state().is(Kind::starting));
  EXPECT_FALSE(coordinator->options().microphoneID);
  EXPECT_EQ(RecordingSettings::recordingOptions(settings_).microphoneID, QStringLiteral("mic-1"));
}

TEST_F(CoordinatorTest, AGIFRecordingNeedsNoMicrophonePermission) {
  RecordingAccess::authorizationStatus() = [](RecordingAccess::MediaType) { return RecordingAccess::Status::denied; };
  RecordingOptions options = optionsWith(0);
  options.format = RecordingFormat::gif;
  options.microphoneID = QStringLiteral("mic-1");
  ASSERT_TRUE(coordinator->start(area(), options));
  EXPECT_TRUE(notices.empty());
  EXPECT_TRUE(coordinator->state().is(Kind::starting));
}

TEST_F(CoordinatorTest, FollowsTheRecordedWindowAndStopsWhenItCloses) {
  RecordedWindowState window = RecordedWindowState::at(QRectF(100, 100, 640, 480));
  coordinator->hooks.locateWindow = [&](std::uint32_t) { return window; };
  RecordingTarget target = area();
  target.windowID = 5;

  // Closed during the countdown: no recording, and the user is told why.
  ASSERT_TRUE(coordinator->start(target, optionsWith(3)));
  window = RecordedWindowState::hidden();
  timers.advance(milliseconds(500));
  EXPECT_TRUE(coordinator->state().is(Kind::countdown));  // minimised: the countdown goes on
  window = RecordedWindowState::closed();
  timers.advance(milliseconds(100));
  EXPECT_TRUE(coordinator->state().is(Kind::idle));
  EXPECT_EQ(toasts.back(), "The window was closed, so recording didn't start");

  window = RecordedWindowState::at(QRectF(100, 100, 640, 480));
  ASSERT_TRUE(coordinator->start(target, optionsWith(0)));
  engine().started();
  window = RecordedWindowState::at(QRectF(130, 90, 640, 480));
  timers.advance(milliseconds(50));
  EXPECT_EQ(coordinator->target()->rect, QRectF(130, 90, 640, 480));
  ASSERT_EQ(engine().movedTo.size(), 1u);
  EXPECT_EQ(engine().movedTo[0], QPointF(130, 90));
  EXPECT_EQ(log.back(), "moved 130,90");
  window = RecordedWindowState::closed();
  timers.advance(milliseconds(50));
  EXPECT_TRUE(coordinator->state().is(Kind::finishing));
  EXPECT_EQ(engine().stoppedWith, RecordingStopReason::of(RecordingStopReason::Kind::windowClosed));
}

TEST(RecordingPauseShortcut, IsRecordScreenWithShiftWhenFree) {
  const KeyCombo recordScreen{46, KeyCombo::control | KeyCombo::option};  // Super+Alt+M
  const KeyCombo withShift{46, KeyCombo::control | KeyCombo::option | KeyCombo::shift};
  const KeyCombo other{1, KeyCombo::command};
  struct Case {
    const char* name;
    std::optional<KeyCombo> recordScreen;
    std::vector<KeyCombo> all;
    std::optional<KeyCombo> expected;
  };
  const Case cases[] = {
      {"free", recordScreen, {recordScreen, other}, withShift},
      {"unbound", std::nullopt, {other}, std::nullopt},
      {"already has Shift", withShift, {withShift}, std::nullopt},
      {"taken by another action", recordScreen, {recordScreen, withShift}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RecordingCoordinator::pauseShortcut(c.recordScreen, c.all), c.expected);
  }
}

TEST_F(CoordinatorTest, KeysReachTheEngineUnlessSecureOrOurOwn) {
  settings_.setShortcut(std::optional<KeyCombo>(KeyCombo{46, KeyCombo::control | KeyCombo::option}),
                        AppAction::recordScreen, false);
  std::optional<bool> secure = false;
  coordinator->hooks.isSecureInput = [&] { return secure; };
  record();
  ASSERT_TRUE(chrome->pauseShortcut);
  using Press = RecordingChrome::KeyPress;
  const Press letter{KeyCombo{0, 0}, true, false, QStringLiteral("A")};
  const Press combo{KeyCombo{8, KeyCombo::command}, false, false, QStringLiteral("Ctrl+C")};
  const Press pause{*chrome->pauseShortcut, false, false, QStringLiteral("Super+Alt+Shift+M")};
  struct Case {
    const char* name;
    std::optional<bool> secure;
    Press press;
    bool shown;
    int typing;
  };
  const Case cases[] = {
      {"plain key", false, letter, true, 1},
      {"combination", false, combo, true, 0},
      {"our pause shortcut", false, pause, false, 0},
      {"password field", true, letter, false, 0},
      {"password field, combination", true, combo, false, 0},
      {"unknown focus, plain key", std::nullopt, letter, false, 1},
      {"unknown focus, combination", std::nullopt, combo, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    secure = c.secure;
    const auto keysBefore = engine().keys.size();
    const int typingBefore = engine().typing;
    EXPECT_EQ(chrome->controls.keyPressed(c.press), c.shown);
    EXPECT_EQ(engine().keys.size() - keysBefore, c.shown ? 1u : 0u);
    EXPECT_EQ(engine().typing - typingBefore, c.typing);
  }
}

}  // namespace
}  // namespace pictavo
