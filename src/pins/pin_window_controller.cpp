#include "pins/pin_window_controller.h"

#include "capture/overlay/style/recording_motion.h"
#include "pins/pin_accessory_panel.h"
#include "pins/pin_content_view.h"
#include "pins/pin_desktops.h"
#include "pins/pin_geometry.h"
#include "pins/pin_lock_hint.h"
#include "pins/pin_manager.h"
#include "pins/pin_panel.h"
#include "pins/pin_toolbar.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLayout>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace pictavo {
namespace {

QRectF visibleAreaOf(QWidget* window) {
  QScreen* screen = window->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? QRectF(screen->availableGeometry()) : QRectF(window->frameGeometry());
}

const QString fadeName = QStringLiteral("pin.fade");

// One fade of a window's opacity at a time: a new one takes over from where the last stopped.
void fadeWindow(QWidget* window, double to, int milliseconds, std::function<void()> done) {
  for (auto* running : window->findChildren<QPropertyAnimation*>(fadeName, Qt::FindDirectChildrenOnly)) running->stop();
  auto* animation = new QPropertyAnimation(window, "windowOpacity", window);
  animation->setObjectName(fadeName);
  animation->setDuration(milliseconds);
  animation->setEndValue(to);
  QObject::connect(animation, &QPropertyAnimation::finished, window, [done = std::move(done)] {
    if (done) done();
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace

PinWindowController::PinWindowController(const QImage& image, QSizeF points, const QUuid& documentID,
                                         const QRectF& rect)
    : sourceImage_(image), pointSize_(points), documentID_(documentID), originalSize_(rect.size()),
      panel_(new PinPanel(rect.toRect())), pinView_(new PinContentView(image, rect.size(), this)),
      hideToolbarWork_(new QTimer(this)), lockHintUntil_(QDateTime::fromMSecsSinceEpoch(0)),
      lockHintTimer_(new QTimer(this)) {
  panel_->layout()->addWidget(pinView_);
  panel_->onMove = [this] { layoutAccessories(); };
  panel_->onClose = [this] { closeImmediately(); };
  hideToolbarWork_->setSingleShot(true);
  hideToolbarWork_->setInterval(350);
  connect(hideToolbarWork_, &QTimer::timeout, this, [this] {
    const QPoint pointer = QCursor::pos();
    if (panel_->frameGeometry().contains(pointer)) return;
    if (toolbarPanel_ && toolbarPanel_->isVisible() &&
        QRectF(toolbarPanel_->frameGeometry()).adjusted(-4, -10, 4, 10).contains(pointer))
      return;
    hideToolbar(true);
  });
  lockHintTimer_->setSingleShot(true);
  connect(lockHintTimer_, &QTimer::timeout, this, [this] { refreshLockHint(QCursor::pos()); });
}

PinWindowController::~PinWindowController() {
  delete toolbarPanel_;
  delete lockHintPanel_;
  delete panel_;
}

void PinWindowController::showWindow() {
  const bool wasVisible = panel_->isVisible();
  panel_->show();
  panel_->raise();
  if (!wasVisible) RecordingMotion::appear(pinView_, std::nullopt, 0, 0.96, 0.3);
}

void PinWindowController::applyLock(bool locked) {
  isLocked_ = locked;
  // Clicks, drags and wheels reach the windows below a locked pin (an empty input shape on X11).
  panel_->setAttribute(Qt::WA_TransparentForMouseEvents, locked);
  if (QWindow* handle = panel_->windowHandle()) handle->setFlag(Qt::WindowTransparentForInput, locked);
  pinView_->setHovered(false);
  pinView_->updateHoverRing();
  hideToolbar(false);
  if (locked) showLockHint(3);
  else hideLockHint();
  if (toolbar_) toolbar_->refresh();
}

void PinWindowController::setLocked(bool locked) {
  if (locked == isLocked_) return;
  applyLock(locked);
  PinManager::shared().pinsDidChange();
}

void PinWindowController::setOpacity(double opacity) {
  if (!std::isfinite(opacity)) opacity = 1;
  storedOpacity_ = std::clamp(opacity, 0.2, 1.0);
  panel_->setWindowOpacity(storedOpacity_);
  if (toolbar_) toolbar_->refresh();
  PinManager::shared().schedulePinsDidChange();
}

void PinWindowController::setZoom(double scale, std::optional<QPointF> anchor) {
  const double s = PinGeometry::clampZoom(scale);
  if (std::abs(s - zoomScale_) <= 0.001) return;
  const QRectF frame = PinGeometry::zoomedFrame(originalSize_, panel_->geometry(), s, anchor);
  zoomScale_ = s;
  panel_->setGeometry(frame.toRect());
  pinView_->update();
  if (toolbar_) toolbar_->refresh();
  layoutAccessories();
}

void PinWindowController::setShowsOnAllDesktops(bool all) {
  allDesktops_ = all;
  PinDesktops::setOnAllDesktops(panel_, all);
}

void PinWindowController::showToolbar() {
  if (!toolbar_) {
    toolbar_ = new PinToolbar(this);
    toolbarPanel_ = new PinAccessoryPanel(toolbar_);
    toolbarPanel_->setObjectName(QStringLiteral("pin.toolbarPanel"));
    toolbarPanel_->onExit = [self = QPointer(this)] {
      if (self) self->pointerLeft();
    };
    toolbarPanel_->onEnter = [self = QPointer(this)] {
      if (self) self->cancelToolbarHide();
    };
  }
  toolbar_->refresh();
  layoutAccessories();
  ++toolbarGeneration_;
  const bool wasShowing = toolbarPanel_->isVisible() && toolbarPanel_->windowOpacity() > 0.5;
  // Supersedes a fade-out in flight.
  for (auto* fade : toolbarPanel_->findChildren<QPropertyAnimation*>(fadeName, Qt::FindDirectChildrenOnly)) fade->stop();
  toolbarPanel_->setWindowOpacity(1);
  toolbarPanel_->orderFrontRegardless();
  if (!wasShowing) RecordingMotion::appear(toolbar_, std::nullopt, 4, 0.98, 0.24);
}

void PinWindowController::hideToolbar(bool animated) {
  if (!toolbarPanel_ || !toolbarPanel_->isVisible()) return;
  const int generation = ++toolbarGeneration_;
  if (!animated) {
    toolbarPanel_->orderOut();
    toolbarPanel_->setWindowOpacity(1);
    return;
  }
  fadeWindow(toolbarPanel_, 0, 160, [self = QPointer(this), generation] {
    // A show or hide since the fade began keeps the panel as it is now.
    if (!self || self->toolbarGeneration_ != generation) return;
    self->toolbarPanel_->orderOut();
    self->toolbarPanel_->setWindowOpacity(1);
  });
}

void PinWindowController::pointerLeft() { hideToolbarWork_->start(); }

void PinWindowController::cancelToolbarHide() { hideToolbarWork_->stop(); }

void PinWindowController::buildLockHint() {
  lockHintPanel_ = new PinAccessoryPanel(new PinLockHint(this));
  lockHintPanel_->setObjectName(QStringLiteral("pin.lockHintPanel"));
}

void PinWindowController::showLockHint(double seconds) {
  if (seconds > 0) {
    lockHintUntil_ = QDateTime::currentDateTimeUtc().addMSecs(qint64(seconds * 1000));
    lockHintTimer_->start(int(seconds * 1000) + 50);
  } else if (lockHintPanel_ && lockHintPanel_->isVisible()) {
    return;
  }
  if (!lockHintPanel_) buildLockHint();
  layoutAccessories();
  lockHintPanel_->orderFrontRegardless();
}

void PinWindowController::hideLockHint() {
  lockHintTimer_->stop();
  if (lockHintPanel_ && lockHintPanel_->isVisible()) lockHintPanel_->orderOut();
}

void PinWindowController::refreshLockHint(QPointF pointer) {
  if (!isLocked_ || isHidden_) return;
  const bool overPin = QRectF(panel_->frameGeometry()).contains(pointer);
  const bool overHint = lockHintPanel_ && lockHintPanel_->isVisible() &&
                        QRectF(lockHintPanel_->frameGeometry()).adjusted(-6, -10, 6, 10).contains(pointer);
  if (overPin || overHint || QDateTime::currentDateTimeUtc() < lockHintUntil_) showLockHint(0);
  else hideLockHint();
}

void PinWindowController::layoutAccessories() {
  const QRectF visible = visibleAreaOf(panel_);
  for (PinAccessoryPanel* accessory : {toolbarPanel_, lockHintPanel_}) {
    if (!accessory) continue;
    const QPoint origin =
        PinGeometry::accessoryOrigin(accessory->size(), panel_->frameGeometry(), visible).toPoint();
    if (accessory->pos() != origin) accessory->move(origin);
  }
}

void PinWindowController::setHiddenByManager(bool hidden) {
  if (hidden) {
    if (isHidden_) return;
    isHidden_ = true;
    hideToolbar(false);
    hideLockHint();
    pinView_->setHovered(false);
    pinView_->updateHoverRing();
    panel_->hide();
    return;
  }
  if (!isHidden_) return;
  isHidden_ = false;
  if (isDismissing_) return;
  showWindow();
  if (isLocked_) refreshLockHint(QCursor::pos());
}

void PinWindowController::reveal() {
  if (PinManager::shared().pinsHidden()) PinManager::shared().setHidden(false);
  showWindow();
  if (RecordingMotion::isReduced()) {
    panel_->setWindowOpacity(0.3);
    QTimer::singleShot(350, this, [this] { panel_->setWindowOpacity(storedOpacity_); });
    return;
  }
  fadeWindow(panel_, 0.3, 150, [self = QPointer(this)] {
    if (self) fadeWindow(self->panel_, self->storedOpacity_, 200, nullptr);
  });
}

void PinWindowController::closePin() {
  if (!isDismissing_ && panel_->isVisible()) {
    isDismissing_ = true;
    hideToolbar(false);
    hideLockHint();
    panel_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    const bool reduced = RecordingMotion::isReduced();
    RecordingMotion::scaleTo(pinView_, 0.96, 0.14);
    fadeWindow(panel_, 0, reduced ? 100 : 140, [self = QPointer(this)] {
      if (self) self->closeImmediately();
    });
    return;
  }
  closeImmediately();
}

void PinWindowController::closeWindow() {
  closed_ = true;
  hideToolbar(false);
  hideLockHint();
  panel_->close();
}

void PinWindowController::closeImmediately() {
  if (closed_) return;
  closeWindow();
  PinManager::shared().remove(this);
}

}  // namespace pictavo
