#pragma once

#include "capture/engine/recording/recording_models.h"
#include "capture/store/capture_entry.h"
#include "capture/store/capture_error.h"
#include "foundation/actions/capture_mode.h"
#include "foundation/actions/key_combo.h"
#include "foundation/widgets/feedback/notice.h"
#include "foundation/widgets/timing/main_timers.h"
#include "recording/interface/coordinator/recording_chrome.h"
#include "recording/interface/coordinator/recording_state.h"
#include "recording/session/recorded_window_state.h"
#include "recording/session/recording_engine.h"
#include "recording/session/recording_last_source.h"

#include <QString>
#include <QUuid>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pictavo {

class AppSettings;
class RecordingLibrary;
struct CaptureEntry;

// Owns the one screen recording that can exist at a time, from choosing what to record until the movie is in
// the history. Drives the engine and the windows; everything outside it is reached through `hooks` and
// `chrome`, so tests replace them. Main thread.
class RecordingCoordinator {
 public:
  using State = RecordingState;
  using Kind = RecordingState::Kind;
  using GIFResult = std::expected<std::filesystem::path, QString>;

  // The replaceable actions and the reach into the rest of the application; the initialiser installs the
  // defaults.
  struct Hooks {
    std::function<bool(double elapsed)> confirmDiscard;
    std::function<bool(double elapsed)> confirmRestart;
    std::function<void(const CaptureEntry&)> presentRecording;
    std::function<void(const QUuid&)> openRecording;
    std::function<void(const QUuid&)> saveRecording;
    std::function<void(const QUuid&)> copyRecording;
    std::function<void(const QString&)> announce;
    // Makes the GIF of `movie` at `framesPerSecond`, reporting fractions 0...1 and then the GIF or why not, on the
    // main thread. Empty: the movie is filed with a notice.
    std::function<void(const std::filesystem::path& movie, int framesPerSecond, std::function<void(double)> progress,
                       std::function<void(GIFResult)> completion)>
        convertToGIF;
    std::function<std::optional<CaptureActivity>()> otherActivity;
    std::function<RecordedWindowState(std::uint32_t)> locateWindow;
    // True while a password field has the keyboard; none when that cannot be told.
    std::function<std::optional<bool>()> isSecureInput;

    std::function<bool()> isQuitting;
    std::function<void(const Notice&)> showNotice;
    std::function<void(const QString& key)> dismissNotice;
    std::function<void(const QString& title, const std::optional<QString>& detail, const QString& symbol)> showToast;
    std::function<void()> beep;
    std::function<void(const std::filesystem::path&)> revealFile;
    std::function<void(const QUuid&)> captureCompleted;
    std::function<void()> warmUp;

    // The screenshot session beside us.
    std::function<bool()> screenshotActive;
    std::function<bool()> screenshotCapturing;
    std::function<void()> screenshotHandOver;
    std::function<void()> cancelScreenshotTimer;

    // The source selection: opened with the options and the source to restore, answering through the
    // callbacks; closed without answering.
    struct SelectionCallbacks {
      std::function<void(const RecordingTarget&, std::optional<RecordingLastSource>)> start;
      std::function<void()> cancel;
      std::function<void(const RecordingOptions&)> change;
      // The chosen area moved or changed kind.
      std::function<void()> selectionChanged;
      // The setup bar's editor and speaker-notes switches.
      std::function<void(bool)> toggleEditor;
      std::function<void(bool)> toggleNotes;
      // Leaving the selection for the step recorder or the recording settings.
      std::function<void()> recordSteps;
      std::function<void()> openSettings;
    };
    std::function<bool(const RecordingOptions&, const std::optional<RecordingLastSource>&, SelectionCallbacks)>
        openSelection;
    std::function<void()> closeSelection;
    // Starts with the selection's current target; false when it has none.
    std::function<bool()> startSelection;
    // The area the selection stands for (its target, else its screen's visible frame); none without one.
    std::function<std::optional<QRectF>()> selectionArea;
    // Where the selection can lead instead of a recording; the selection has ended when they are called.
    std::function<void()> startStepRecording;
    std::function<void()> openRecordingSettings;

    // Every seam by name, for the start-up check that each is filled or waits for a named subsystem.
    template <class V>
    void forEachHook(V&& visit) {
      visit("confirmDiscard", confirmDiscard);
      visit("confirmRestart", confirmRestart);
      visit("presentRecording", presentRecording);
      visit("openRecording", openRecording);
      visit("saveRecording", saveRecording);
      visit("copyRecording", copyRecording);
      visit("announce", announce);
      visit("convertToGIF", convertToGIF);
      visit("otherActivity", otherActivity);
      visit("locateWindow", locateWindow);
      visit("isSecureInput", isSecureInput);
      visit("isQuitting", isQuitting);
      visit("showNotice", showNotice);
      visit("dismissNotice", dismissNotice);
      visit("showToast", showToast);
      visit("beep", beep);
      visit("revealFile", revealFile);
      visit("captureCompleted", captureCompleted);
      visit("warmUp", warmUp);
      visit("screenshotActive", screenshotActive);
      visit("screenshotCapturing", screenshotCapturing);
      visit("screenshotHandOver", screenshotHandOver);
      visit("cancelScreenshotTimer", cancelScreenshotTimer);
      visit("openSelection", openSelection);
      visit("closeSelection", closeSelection);
      visit("startSelection", startSelection);
      visit("selectionArea", selectionArea);
      visit("startStepRecording", startStepRecording);
      visit("openRecordingSettings", openRecordingSettings);
    }
  };

  static RecordingCoordinator& shared();
  explicit RecordingCoordinator(AppSettings& settings, std::unique_ptr<RecordingChrome> chrome = nullptr);
  ~RecordingCoordinator();
  RecordingCoordinator(const RecordingCoordinator&) = delete;
  RecordingCoordinator& operator=(const RecordingCoordinator&) = delete;

  Hooks hooks;
  // Where finished recordings are filed; none: `RecordingServices::library()`.
  RecordingLibrary* library = nullptr;
  // Seconds before the finishing card shows; 0 or less shows it at once.
  double finishingCardDelay = 0.3;

  const State& state() const { return state_; }
  const RecordingOptions& options() const { return options_; }
  const std::optional<RecordingTarget>& target() const { return target_; }
  int markerCount() const { return markerCount_; }
  double elapsed() const;
  bool isBusy() const { return !state_.is(Kind::idle); }
  RecordingEngine* engine() const { return engine_.get(); }
  void setChrome(std::unique_ptr<RecordingChrome> chrome);
  RecordingChrome& chrome() { return *chrome_; }

  void toggle();
  void beginSelection(std::optional<RecordingFormat> format, bool restoringLastSource);
  void cancelSelection();
  // The assistant's start: no selection, the options not saved, the target never remembered.
  bool start(const RecordingTarget& target, const RecordingOptions& options);
  // What the user was told when the last start failed; empty once another start begins.
  const QString& lastStartFailure() const { return lastStartFailure_; }
  // The title of the notice that said why the last filed recording stopped early; empty after a plain stop.
  const QString& lastStopReason() const { return lastStopReason_; }
  // The title of the device card the start waits on; empty while none shows.
  QString waitingPrompt() const { return permissionNoticeOpen_ ? waitingPrompt_ : QString(); }
  void stop();
  void stop(const RecordingStopReason& reason);
  void cancel();
  void togglePause();
  void restart();
  void discard();
  void addMarker();
  void prepareForQuit(std::function<void(bool)> reply);

  void finish(RecordingEngine::Outcome outcome);
  void showRecoveredPrompt(const QUuid& entryID, double duration, std::function<void()> onDelete);
  void showStartFailure(const RecordingEngineError& error);

  // The shortcut for pause and resume: Record Screen with Shift added, unless Record Screen is unbound or
  // has Shift already, or another action holds the result.
  static std::optional<KeyCombo> pauseShortcut(const std::optional<KeyCombo>& recordScreen,
                                               const std::vector<KeyCombo>& allShortcuts);
  // The frame rate a GIF recording is made at: the recording's own below 30, else 15.
  static int gifFramesPerSecond(int recorded);

 private:
  void setState(const State& state);
  void stateDidChange(const State& old);
  void publishActivity();

  // start
  void selectionDidStart(const RecordingTarget& target, std::optional<RecordingLastSource> source);
  void runStartChecks();
  void updateCameraPreview();
  void checkDevice(bool microphone, std::function<void()> next);
  // Settings changed while a card held the start reach this recording.
  void takeSettingsChangedSinceStart();
  void showDevicePermissionNotice(bool microphone, std::function<void()> next);
  void beginCountdown();
  void countdownTick();
  void startFollowing();
  void followWindow();
  void begin();
  std::shared_ptr<RecordingEngine> makeEngine();
  void startDidFinish(const std::optional<RecordingEngineError>& error);
  void registerPauseShortcut();
  void startInputMonitors();
  bool keyPressed(const RecordingChrome::KeyPress& key);
  void microphoneDidDisconnect();
  std::vector<std::uint32_t> excludedWindowNumbers() const;
  void buildControls();
  void refreshPill();
  void scheduleTick();
  void stopCountdown(bool animated);
  void tearDownChrome(bool animated);
  bool stillLive(const std::shared_ptr<RecordingEngine>& engine) const;

  // delivery
  void convertToGIF(RecordingResult result);
  void deliver(RecordingResult result, const std::filesystem::path& recordedFile, bool gifFailed);
  void delivered(const RecordingResult& result, const std::expected<CaptureEntry, StoreError>& filed, bool gifFailed);
  void showStopNotice(const RecordingResult& result, const QUuid& entryID);
  void runQuitCompletions(bool value);
  void scheduleFinishingCard();
  void hideFinishingCard();
  void setFinishingProgress(std::optional<double> progress);
  void notify(const Notice& notice);
  void toast(const QString& title, const std::optional<QString>& detail, const QString& symbol);

  AppSettings& settings_;
  std::unique_ptr<RecordingChrome> chrome_;
  State state_;
  QString lastStartFailure_;
  QString lastStopReason_;
  RecordingOptions options_;
  std::optional<RecordingTarget> target_;
  std::optional<RecordingLastSource> chosenSource_;
  std::shared_ptr<RecordingEngine> engine_;
  std::vector<std::function<void(bool)>> quitCompletions_;
  int markerCount_ = 0;
  bool selectionOpen_ = false;
  bool permissionNoticeOpen_ = false;
  // The saved options when the start's checks began: what the user changes in Settings while a card waits.
  RecordingOptions savedAtStart_;
  QString waitingPrompt_;
  std::optional<KeyCombo> pauseShortcut_;

  MainTimers::Handle countdownTimer_;
  MainTimers::Handle windowTimer_;
  MainTimers::Handle tick_;
  MainTimers::Handle finishingWork_;
  bool finishingShown_ = false;
  struct FollowStart {
    QRectF window;
    QRectF area;
  };
  std::optional<FollowStart> followStart_;
  std::optional<QRectF> finishingAnchor_;
  std::optional<double> finishingProgress_;
  // Callbacks hold this weakly: they do nothing once the coordinator is gone.
  std::shared_ptr<RecordingCoordinator*> alive_;
};

}  // namespace pictavo
