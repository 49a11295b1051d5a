#include "recording/interface/pill/recording_session_chrome.h"

#include "recording/interface/chrome/recording_chrome_window.h"
#include "recording/interface/pill/recording_countdown_panel.h"
#include "recording/interface/pill/recording_finishing_card.h"

#include <cmath>

namespace pictavo {

RecordingSessionChrome::RecordingSessionChrome(ExtraWindows extra)
    : RecordingLiveControls(std::move(extra)), finishing_(std::make_unique<RecordingFinishingCard>()) {
  finishing_->setDelay(std::chrono::milliseconds(0));
}

RecordingSessionChrome::~RecordingSessionChrome() = default;

void RecordingSessionChrome::showCountdown(const QRectF& area, int seconds, std::function<void()> onCancel,
                                           std::function<void()> onStartNow) {
  countdown_ = std::make_unique<RecordingCountdownPanel>(seconds, RecordingChromeWindow::qtRect(area),
                                                         std::move(onCancel), std::move(onStartNow));
  countdown_->show();
}

void RecordingSessionChrome::setCountdown(int seconds) {
  if (countdown_) countdown_->setSeconds(seconds);
}

void RecordingSessionChrome::hideCountdown(bool animated) {
  if (!countdown_) return;
  countdown_->dismiss(animated);
  countdown_.reset();
}

std::uint32_t RecordingSessionChrome::countdownWindow() const { return countdown_ ? countdown_->windowNumber() : 0; }

void RecordingSessionChrome::areaMoved(const QRectF& area, QPointF offset) {
  RecordingLiveControls::areaMoved(area, offset);
  // Model y grows upwards, Qt's downwards.
  if (countdown_) countdown_->moveBy(QPoint(int(std::lround(offset.x())), int(std::lround(-offset.y()))));
}

void RecordingSessionChrome::showFinishingCard(const std::optional<QRectF>& anchor, const QRectF& area,
                                               std::optional<double> progress) {
  finishing_->hide();
  finishing_->setAnchor(anchor ? std::optional(RecordingChromeWindow::qtRect(*anchor)) : std::nullopt,
                        RecordingChromeWindow::qtRect(area));
  finishing_->setProgress(progress);
  finishing_->schedule();
}

void RecordingSessionChrome::setFinishingProgress(std::optional<double> progress) { finishing_->setProgress(progress); }

void RecordingSessionChrome::hideFinishingCard() { finishing_->hide(); }

}  // namespace pictavo
