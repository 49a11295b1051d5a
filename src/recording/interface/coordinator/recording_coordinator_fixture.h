#pragma once

// Test support: a scripted engine, a chrome that writes down what it was told, and a library that files in
// memory, around one coordinator on manual time.

#include "capture/store/recording_library.h"
#include "foundation/media_work/media_work.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/timing/main_timers.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/notifications/notification_center.h"
#include "platform/testing/event_loop.h"
#include "recording/interface/coordinator/recording_coordinator.h"
#include "recording/interface/recording_access.h"
#include "recording/session/recording_services.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pictavo::testing {

class ScriptedEngine : public RecordingEngine {
 public:
  double elapsedSeconds = 0;
  std::optional<RecordingEngineError> prepareError;
  std::function<void(std::optional<RecordingEngineError>)> startCompletion;
  std::vector<std::uint32_t> preparedExcluding;
  std::vector<std::string> calls;
  std::vector<QString> keys;
  int typing = 0;
  std::optional<RecordingStopReason> stoppedWith;

  double elapsed() const override { return elapsedSeconds; }
  float audioLevel() const override { return 0.5f; }
  bool isPaused() const override { return false; }
  void start(const RecordingTarget&, const RecordingOptions&, const std::vector<std::uint32_t>&,
             std::function<void(std::optional<RecordingEngineError>)> completion) override {
    calls.push_back("start");
    startCompletion = std::move(completion);
  }
  std::optional<RecordingEngineError> prepare(const RecordingTarget&, const RecordingOptions&,
                                              const std::vector<std::uint32_t>& excluding) override {
    calls.push_back("prepare");
    preparedExcluding = excluding;
    return prepareError;
  }
  void pause() override { calls.push_back("pause"); }
  void resume() override { calls.push_back("resume"); }
  using RecordingEngine::stop;
  void stop(const RecordingStopReason& reason) override {
    calls.push_back("stop");
    stoppedWith = reason;
    if (onStop) onStop();
  }
  std::function<void()> onStop;
  void cancel() override { calls.push_back("cancel"); }
  void moveArea(QPointF origin) override { movedTo.push_back(origin); }
  void addKey(const QString& text) override { keys.push_back(text); }
  void noteTyping() override { ++typing; }
  void addMarker() override { calls.push_back("marker"); }
  CameraFrameSink cameraFrameSink() const override { return {}; }
  void setCameraFrame(const QRectF&) override {}

  std::vector<QPointF> movedTo;

  void started() { startCompletion(std::nullopt); }
  // Ends the recording as the engine would, and lets the filing thread hand its result back.
  void finishWith(RecordingEngine::Outcome outcome) {
    if (onFinish) onFinish(std::move(outcome));
    letFilingFinish();
  }
  // Filing runs on a thread of its own and reports on the main thread.
  static void letFilingFinish() {
    processEventsUntil([] { return MediaWork::count() == 0; });
    QCoreApplication::processEvents();
  }
};

class LoggingChrome : public RecordingChrome {
 public:
  std::vector<std::string>* log;
  RecordingChrome::Controls controls;
  std::optional<QRectF> pillCard;
  std::optional<double> finishingProgress;
  bool pauseShortcutFree = true;
  std::optional<KeyCombo> pauseShortcut;

  explicit LoggingChrome(std::vector<std::string>* into) : log(into) {}
  void showCountdown(const QRectF&, int seconds, std::function<void()> onCancel,
                     std::function<void()> onStartNow) override {
    log->push_back("countdown " + std::to_string(seconds));
    cancelCountdown = std::move(onCancel);
    startNow = std::move(onStartNow);
  }
  void setCountdown(int seconds) override { log->push_back("countdown " + std::to_string(seconds)); }
  std::uint32_t countdownWindow() const override { return 77; }
  void buildControls(const RecordingTarget&, const RecordingOptions&, Controls built) override {
    controls = std::move(built);
  }
  void showControls(const RecordingTarget&, const RecordingOptions&) override { log->push_back("controls"); }
  void flashMarker() override { log->push_back("flash"); }
  bool registerPauseShortcut(const KeyCombo& combo, std::function<void()>) override {
    if (pauseShortcutFree) pauseShortcut = combo;
    return pauseShortcutFree;
  }
  void areaMoved(const QRectF& area, QPointF) override {
    log->push_back("moved " + std::to_string(int(area.x())) + "," + std::to_string(int(area.y())));
  }
  std::optional<QRectF> pillCardFrame() const override { return pillCard; }
  std::vector<std::uint32_t> excludedWindows() const override { return {0, 12}; }
  void tearDown(bool) override { log->push_back("teardown"); }
  void showFinishingCard(const std::optional<QRectF>&, const QRectF&, std::optional<double> progress) override {
    log->push_back("finishing card");
    finishingProgress = progress;
  }
  void setFinishingProgress(std::optional<double> progress) override { finishingProgress = progress; }
  void hideFinishingCard() override { log->push_back("finishing hidden"); }
  void setNotesShown(bool shown) override { log->push_back(shown ? "notes shown" : "notes hidden"); }
  void previewCamera(const std::optional<QRectF>& area, const RecordingOptions&) override {
    log->push_back(area ? "camera " + std::to_string(int(area->x())) + "," + std::to_string(int(area->y()))
                        : "camera none");
  }

  std::function<void()> cancelCountdown, startNow;
};

class MemoryLibrary : public RecordingLibrary {
 public:
  std::vector<Recording> filed;
  std::vector<QString> titles;
  std::vector<bool> filedOnMain;
  bool refuses = false;

  std::expected<CaptureEntry, StoreError> addRecording(const Recording& recording, const QString& title,
                                                       const std::optional<QString>&) override {
    filedOnMain.push_back(MainQueue::isMainThread());
    if (refuses) return std::unexpected(StoreError(CaptureError::unavailable()));
    filed.push_back(recording);
    titles.push_back(title);
    CaptureEntry entry;
    entry.id = QUuid::createUuid();
    return entry;
  }
  std::optional<std::filesystem::path> mediaURL(const QUuid&) const override { return std::nullopt; }
  nlohmann::json videoEdit(const QUuid&) const override { return defaultVideoEdit(); }
  std::expected<void, StoreError> setVideoEdit(const nlohmann::json&, const QUuid&) override { return {}; }
  std::optional<nlohmann::json> recordingEvents(const QUuid&) const override { return std::nullopt; }
};

class CoordinatorTest : public ::testing::Test {
 protected:
  CoordinatorTest()
      : defaults_(std::filesystem::path(folder_.path().toStdString()) / "settings.json"),
        settings_(defaults_, center_) {
    MainTimers::setShared(&timers);
    savedFactory_ = RecordingServices::engine();
    RecordingServices::engine() = [this] {
      auto engine = std::make_shared<ScriptedEngine>();
      engines.push_back(engine);
      return engine;
    };
    savedStatus_ = RecordingAccess::authorizationStatus();
    savedRequest_ = RecordingAccess::requestAccess();
    RecordingAccess::authorizationStatus() = [](RecordingAccess::MediaType) {
      return RecordingAccess::Status::authorized;
    };
    auto chrome = std::make_unique<LoggingChrome>(&log);
    this->chrome = chrome.get();
    coordinator = std::make_unique<RecordingCoordinator>(settings_, std::move(chrome));
    coordinator->library = &library;
    coordinator->finishingCardDelay = 0.3;
    auto& hooks = coordinator->hooks;
    hooks.announce = [this](const QString& text) { spoken.push_back(text.toStdString()); };
    hooks.showNotice = [this](const Notice& notice) { notices.push_back(notice); };
    hooks.dismissNotice = [this](const QString& key) { log.push_back("dismiss " + key.toStdString()); };
    hooks.showToast = [this](const QString& title, const std::optional<QString>&, const QString&) {
      toasts.push_back(title.toStdString());
    };
    hooks.beep = [this] { log.push_back("beep"); };
    hooks.confirmDiscard = [this](double) {
      ++asked;
      return answer;
    };
    hooks.confirmRestart = hooks.confirmDiscard;
    hooks.saveRecording = [this](const QUuid&) { log.push_back("save"); };
    hooks.copyRecording = [this](const QUuid&) { log.push_back("copy"); };
    hooks.presentRecording = [this](const CaptureEntry&) { log.push_back("card"); };
    hooks.openRecording = [this](const QUuid&) { log.push_back("editor"); };
    hooks.captureCompleted = [this](const QUuid&) { log.push_back("completed"); };
  }
  ~CoordinatorTest() override {
    coordinator.reset();
    RecordingServices::engine() = savedFactory_;
    RecordingAccess::authorizationStatus() = savedStatus_;
    RecordingAccess::requestAccess() = savedRequest_;
    MainTimers::setShared(nullptr);
  }

  static RecordingTarget area() {
    RecordingTarget target;
    target.rect = QRectF(100, 100, 640, 480);
    target.title = QStringLiteral("Area");
    return target;
  }
  RecordingOptions optionsWith(int countdown) {
    RecordingOptions options;
    options.countdown = countdown;
    options.microphoneID.reset();
    return options;
  }
  ScriptedEngine& engine() { return *engines.back(); }
  // Straight into `recording`, with no countdown.
  void record(RecordingOptions options = {}) {
    options.countdown = 0;
    ASSERT_TRUE(coordinator->start(area(), options));
    engine().started();
    ASSERT_TRUE(coordinator->state().is(RecordingState::Kind::recording));
  }
  RecordingResult result(double duration, RecordingStopReason::Kind reason = RecordingStopReason::Kind::user) {
    RecordingResult made;
    made.fileURL = std::filesystem::path(folder_.path().toStdString()) / "recording.mp4";
    made.duration = duration;
    made.stopReason = RecordingStopReason::of(reason);
    return made;
  }

  QTemporaryDir folder_;
  UserDefaults defaults_;
  NotificationCenter center_;
  AppSettings settings_;
  ManualMainTimers timers;
  MemoryLibrary library;
  std::vector<std::shared_ptr<ScriptedEngine>> engines;
  std::vector<std::string> log;
  std::vector<std::string> spoken;
  std::vector<std::string> toasts;
  std::vector<Notice> notices;
  int asked = 0;
  bool answer = true;
  LoggingChrome* chrome = nullptr;
  std::unique_ptr<RecordingCoordinator> coordinator;

 private:
  RecordingServices::EngineFactory savedFactory_;
  std::function<RecordingAccess::Status(RecordingAccess::MediaType)> savedStatus_;
  std::function<void(RecordingAccess::MediaType, std::function<void(bool)>)> savedRequest_;
};

}  // namespace pictavo::testing
