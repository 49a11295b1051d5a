#include "recording/interface/pill/recording_countdown_panel.h"

#include "foundation/widgets/surfaces/hud_panel.h"
#include "recording/interface/pill/recording_countdown_view.h"
#include "recording/interface/pill/recording_finishing_card.h"

#include <cmath>

namespace pictavo {

RecordingCountdownPanel::RecordingCountdownPanel(int seconds, const QRect& area, std::function<void()> onCancel,
                                                 std::function<void()> onStartNow, KeyboardGrab* keyboard) {
  auto* view = new RecordingCountdownView(seconds, nullptr, keyboard);
  view->onCancel = std::move(onCancel);
  view->onStartNow = std::move(onStartNow);
  auto* panel = new HUDPanel(view->size(), HUDPanel::screenSaverLevel);
  panel->setAllowsKey(true);
  panel->setContentView(view);
  panel->move(centredOrigin(view->size(), QRectF(area)));
  panel_ = panel;
  view_ = view;
}

RecordingCountdownPanel::~RecordingCountdownPanel() { dismiss(false); }

QPoint RecordingCountdownPanel::centredOrigin(QSize size, const QRectF& area) {
  const QPointF centre = area.center();
  return {int(std::lround(centre.x() - size.width() / 2.0)), int(std::lround(centre.y() - size.height() / 2.0))};
}

void RecordingCountdownPanel::show() {
  if (!panel_) return;
  panel_->orderFrontRegardless();
  panel_->raise();
  view_->animateIn();
}

void RecordingCountdownPanel::setSeconds(int seconds) {
  if (view_) view_->setSeconds(seconds);
}

void RecordingCountdownPanel::moveBy(QPoint offset) {
  if (panel_) panel_->move(panel_->pos() + offset);
}

void RecordingCountdownPanel::dismiss(bool animated) {
  if (!panel_) return;
  // The keyboard goes back now, not when the fade ends.
  if (view_) {
    view_->onCancel = nullptr;
    view_->onStartNow = nullptr;
    view_->releaseKeyboard();
  }
  HUDPanel* panel = panel_;
  panel_ = nullptr;
  view_ = nullptr;
  RecordingFinishingCard::dismissPanel(panel, animated ? 0.16 : 0);
}

HUDPanel* RecordingCountdownPanel::panel() const { return panel_; }
RecordingCountdownView* RecordingCountdownPanel::view() const { return view_; }

std::uint32_t RecordingCountdownPanel::windowNumber() const {
  return panel_ ? std::uint32_t(panel_->winId()) : 0;
}

}  // namespace pictavo
