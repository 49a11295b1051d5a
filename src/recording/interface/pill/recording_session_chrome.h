#pragma once

#include "recording/interface/live/recording_live_controls.h"

#include <memory>

namespace pictavo {

class RecordingCountdownPanel;
class RecordingFinishingCard;

// The recording's whole chrome: the live controls, plus the countdown before the recording and the finishing
// card after it. Areas and anchors come in model points and are placed in Qt's coordinates here.
class RecordingSessionChrome : public RecordingLiveControls {
 public:
  explicit RecordingSessionChrome(ExtraWindows extra = {});
  ~RecordingSessionChrome() override;

  void showCountdown(const QRectF& area, int seconds, std::function<void()> onCancel,
                     std::function<void()> onStartNow) override;
  void setCountdown(int seconds) override;
  void hideCountdown(bool animated) override;
  std::uint32_t countdownWindow() const override;
  void areaMoved(const QRectF& area, QPointF offset) override;

  // The coordinator waits out the card's delay itself: the card shows at once.
  void showFinishingCard(const std::optional<QRectF>& anchor, const QRectF& area,
                         std::optional<double> progress) override;
  void setFinishingProgress(std::optional<double> progress) override;
  void hideFinishingCard() override;

  RecordingCountdownPanel* countdown() const { return countdown_.get(); }
  RecordingFinishingCard& finishingCard() const { return *finishing_; }

 private:
  std::unique_ptr<RecordingCountdownPanel> countdown_;
  std::unique_ptr<RecordingFinishingCard> finishing_;
};

}  // namespace pictavo
