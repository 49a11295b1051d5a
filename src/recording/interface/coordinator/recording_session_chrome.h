#pragma once

#include "recording/interface/coordinator/recording_chrome.h"

#include <QPointer>

#include <memory>

namespace pictavo {

class AppSettings;
class HUDPanel;
class KeyboardGrab;
class RecordingCameraBubble;
class RecordingCountdownView;
class RecordingFinishingCard;
class RecordingLiveControls;
class RecordingNotesWindow;

// Everything on screen around one recording, as the application shows it: the countdown card, the live
// controls (frame, pill, rings, keystroke card and the input behind them), the camera bubble, the speaker
// notes that follow the state, and the finishing card. Main thread only.
class RecordingSessionChrome final : public RecordingChrome {
 public:
  // `keyboard` nullptr: the countdown holds the application's shared grab.
  explicit RecordingSessionChrome(AppSettings& settings, KeyboardGrab* keyboard = nullptr);
  ~RecordingSessionChrome() override;

  void stateChanged(const RecordingState& state) override;
  void setNotesShown(bool shown) override;
  void previewCamera(const std::optional<QRectF>& area, const RecordingOptions& options) override;
  void showCountdown(const QRectF& area, int seconds, std::function<void()> onCancel,
                     std::function<void()> onStartNow) override;
  void setCountdown(int seconds) override;
  void hideCountdown(bool animated) override;
  std::uint32_t countdownWindow() const override;
  void showFrame(const QRectF& area) override;
  void setPaused(bool paused) override;
  void buildControls(const RecordingTarget& target, const RecordingOptions& options, Controls controls) override;
  void showControls(const RecordingTarget& target, const RecordingOptions& options) override;
  void refresh(Phase phase, double elapsed, float level) override;
  void flashMarker() override;
  bool registerPauseShortcut(const KeyCombo& combo, std::function<void()> handler) override;
  void startInput(const RecordingTarget& target, const RecordingOptions& options) override;
  void engineStarted(RecordingEngine& engine) override;
  void areaMoved(const QRectF& area, QPointF offset) override;
  std::optional<QRectF> pillCardFrame() const override;
  std::vector<std::uint32_t> excludedWindows() const override;
  void tearDown(bool animated) override;
  void showFinishingCard(const std::optional<QRectF>& anchor, const QRectF& area,
                         std::optional<double> progress) override;
  void setFinishingProgress(std::optional<double> progress) override;
  void hideFinishingCard() override;

  RecordingLiveControls& live() { return *live_; }
  RecordingCountdownView* countdownView() const;
  RecordingNotesWindow* notes() const { return notes_.get(); }
  RecordingCameraBubble* camera() const { return camera_.get(); }
  RecordingFinishingCard& finishingCard() const { return *finishing_; }

 private:
  void followWithNotes(const RecordingState& state);
  void closeCamera();

  AppSettings& settings_;
  KeyboardGrab* keyboard_;
  std::unique_ptr<RecordingLiveControls> live_;
  std::unique_ptr<RecordingFinishingCard> finishing_;
  QPointer<HUDPanel> countdownPanel_;
  std::unique_ptr<RecordingNotesWindow> notes_;
  std::unique_ptr<RecordingCameraBubble> camera_;
  std::optional<RecordingOptions> options_;
  RecordingState state_;
};

}  // namespace pictavo
