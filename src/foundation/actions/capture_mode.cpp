#include "foundation/actions/capture_mode.h"

#include "platform/notifications/notification_center.h"

namespace pictavo {

AppAction action(CaptureMode mode) {
  switch (mode) {
    case CaptureMode::area: return AppAction::captureArea;
    case CaptureMode::window: return AppAction::captureWindow;
    case CaptureMode::fullscreen: return AppAction::captureFullscreen;
    case CaptureMode::scrolling: return AppAction::captureScrolling;
    case CaptureMode::text: return AppAction::captureText;
    case CaptureMode::colorPicker: return AppAction::pickColor;
  }
  return AppAction::captureArea;
}

ActivityMonitor& ActivityMonitor::shared() {
  static ActivityMonitor monitor;
  return monitor;
}

void ActivityMonitor::update(const CaptureActivity& activity) {
  const bool changed = !(activity == current_);
  current_ = activity;
  if (changed)
    NotificationCenter::defaultCenter().post(changedNotification, QVariant::fromValue<void*>(this));
}

}  // namespace pictavo
