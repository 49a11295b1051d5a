#include "capture/delivery/quickpanel/quick_capture_panel.h"

#include "capture/delivery/quickpanel/capture_drag_view.h"
#include "capture/delivery/quickpanel/quick_delete_question.h"
#include "capture/delivery/quickpanel/quick_panel_window.h"
#include "capture/delivery/quickpanel/quick_root_view.h"
#include "capture/delivery/quickpanel/quick_video_card.h"
#include "capture/delivery/quickpanel/quick_video_preview.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/progress/progress_line.h"
#include "foundation/widgets/surfaces/hud_panel.h"

#include <QCoreApplication>
#include <QPropertyAnimation>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <utility>

namespace pictavo {
namespace {

std::chrono::milliseconds quickMilliseconds(double seconds) {
  return std::chrono::milliseconds(std::llround(std::max(seconds, 0.0) * 1000));
}

void animateWindow(QWidget* window, const QByteArray& property, const QVariant& from, const QVariant& to, int ms,
                   QEasingCurve curve) {
  auto* animation = new QPropertyAnimation(window, property, window);
  animation->setObjectName(QString::fromLatin1("quick." + property));
  animation->setStartValue(from);
  animation->setEndValue(to);
  animation->setDuration(ms);
  animation->setEasingCurve(curve);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void stopWindowAnimations(QWidget* window) {
  for (auto* animation : window->findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly)) {
    animation->stop();
    animation->deleteLater();
  }
}

}  // namespace

void QuickCapturePanel::presentVisual(bool animated) {
  const QPoint place = window_->pos();
  window_->orderFrontRegardless();
  if (animated) {
    stopWindowAnimations(window_);
    animateWindow(window_, "windowOpacity", 0.0, 1.0, 180, QEasingCurve::OutCubic);
    if (!Motion::reduceMotion()) {
      const int outward = isRight(settings_.overlayCorner()) ? 28 : -28;
      animateWindow(window_, "pos", place + QPoint(outward, 0), place, 320, QEasingCurve::OutBack);
    }
    if (closedUnderPointer_ && window_->frameGeometry().contains(pointer())) {
      hovered_ = true;
      pauseCountdown();
      updateHoverKeys();
    }
  } else {
    // A slide still running would carry the panel, just laid out anew, to where the last one ended.
    stopWindowAnimations(window_);
    window_->setWindowOpacity(1);
  }
  closedUnderPointer_ = false;
  restartCountdown();
}

void QuickCapturePanel::pauseCountdown() {
  deadline_.reset();
  countdown_.cancel();
  progress_->stopDrain();
  progress_->setFraction(1);
}

void QuickCapturePanel::restartCountdown() {
  countdown_.cancel();
  const double t = autoHide();
  progress_->setVisible(t > 0);
  progress_->stopDrain();
  if (t > 0 && !hovered_ && !menuOpen_ && !deleting_ && !quickLookID_ && !sharingID_ && !list_.isEmpty()) {
    deadline_ = MainTimers::shared().now() + quickMilliseconds(t);
    progress_->setFraction(1);
    progress_->drain(t);
    scheduleTick(t);
    return;
  }
  deadline_.reset();
  progress_->setFraction(1);
}

void QuickCapturePanel::scheduleTick(double seconds) {
  countdown_.cancel();
  std::weak_ptr<bool> alive = alive_;
  countdown_ = MainTimers::shared().schedule(quickMilliseconds(std::max(seconds, 0.01)), [this, alive] {
    if (!alive.lock() || !deadline_) return;
    const double remaining = std::chrono::duration<double>(*deadline_ - MainTimers::shared().now()).count();
    progress_->setFraction(std::clamp(remaining / std::max(0.001, autoHide()), 0.0, 1.0));
    if (remaining <= 0) return hide();
    scheduleTick(remaining);
  });
}

void QuickCapturePanel::setHovered(bool hovered) {
  hovered_ = hovered;
  if (hovered) {
    pauseCountdown();
  } else {
    preview_->setHovered(false);
    videoCard_->preview()->endScrub();
    if (deleting_) {
      dismissDeleteQuestion();
      restartCountdown();
    } else if (!menuOpen_) {
      restartCountdown();
    }
  }
  updateHoverKeys();
}

void QuickCapturePanel::pollPointer() {
  // A leave event can be missed (a grab, a workspace switch); the held keys must not outlive the hover.
  if (!hoverKeysOn_) return pointerPoll_->stop();
  if (!pointerInsideWindow()) setHovered(false);
}

void QuickCapturePanel::afterKeyWindowChange() {
  if (quickLookID_ && (!lookWindow_ || !lookWindow_->isVisible())) endQuickLook();
  updateHoverKeys();
}

bool QuickCapturePanel::cancelSlideOut() {
  if (!window_ || !window_->isVisible()) return true;
  if (!slidingOut_) return false;
  ++slideOutGeneration_;
  slidingOut_ = false;
  endSlideOut();
  return true;
}

void QuickCapturePanel::slideOut() {
  if (!window_->isVisible()) {
    window_->orderOut();
    return;
  }
  const int generation = ++slideOutGeneration_;
  slidingOut_ = true;
  updateHoverKeys();
  window_->setIgnoresMouseEvents(true);
  stopWindowAnimations(window_);
  animateWindow(window_, "windowOpacity", window_->windowOpacity(), 0.0, 180, QEasingCurve::InCubic);
  if (!Motion::reduceMotion()) {
    const int outward = isRight(settings_.overlayCorner()) ? 20 : -20;
    animateWindow(window_, "pos", window_->pos(), window_->pos() + QPoint(outward, 0), 180, QEasingCurve::InCubic);
  }
  std::weak_ptr<bool> alive = alive_;
  MainTimers::shared().schedule(std::chrono::milliseconds(180), [this, alive, generation] {
    if (!alive.lock() || generation != slideOutGeneration_ || !slidingOut_) return;
    slidingOut_ = false;
    window_->orderOut();
    endSlideOut();
  });
}

void QuickCapturePanel::endSlideOut() {
  stopWindowAnimations(window_);
  window_->setIgnoresMouseEvents(false);
  window_->setWindowOpacity(1);
}

void QuickCapturePanel::hide() {
  if (deleting_) dismissDeleteQuestion();
  swipe_.reset();
  swipeStart_.reset();
  swipeLeavingID_.reset();
  countdown_.cancel();
  progress_->stopDrain();
  deadline_.reset();
  list_.closeAll();
  scrubFrames_.clear();
  closedUnderPointer_ = hovered_;
  hovered_ = false;
  preview_->setHovered(false);
  videoCard_->preview()->endScrub();
  slideOut();
  updateHoverKeys();
}

void QuickCapturePanel::warmUp() {
  if (!window_ || window_->isVisible() || !list_.isEmpty()) return;
  QuickCaptureItem placeholder;
  placeholder.id = QUuid::createUuid();
  placeholder.title = L10n::localized(QStringLiteral("Screenshot"));
  placeholder.pixelSize = QSizeF(1600, 1000);
  placeholder.createdAt = QDateTime::currentDateTimeUtc();
  placeholder.copied = true;
  list_.items().push_back(placeholder);
  layout(false);
  const QRect frame = window_->geometry();
  // Far off the screen, where no window manager may pull a corner of it onto the screen (openbox does).
  setPassesWindowManagerBy(window_, true);
  window_->move(-30000, -30000);
  window_->orderFrontRegardless();
  window_->repaint();
  // Taken back on a later turn, once the window system has had the window; what is shown meanwhile waits.
  warmingUp_ = true;
  QTimer::singleShot(0, window_, [this, frame] {
    warmingUp_ = false;
    window_->orderOut();
    setPassesWindowManagerBy(window_, false);
    window_->setGeometry(frame);
    list_.items().clear();
    for (const auto& show : std::exchange(shownWhileWarmingUp_, {})) show();
  });
}

}  // namespace pictavo
