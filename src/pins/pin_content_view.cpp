#include "pins/pin_content_view.h"

#include "foundation/image/picture_scaler.h"
#include "foundation/l10n/l10n.h"
#include "foundation/widgets/accessibility/accessible_element.h"
#include "pins/pin_geometry.h"
#include "pins/pin_hover_ring.h"
#include "pins/pin_manager.h"
#include "pins/pin_window_controller.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace {

using PinAction = std::pair<const char*, void (*)(PinWindowController&)>;

// What a screen reader can do with a pin, in the order it lists them.
constexpr PinAction pinActions[] = {
    {"Copy Image", [](PinWindowController& pin) { pin.copyImage(); }},
    {"Save As…", [](PinWindowController& pin) { pin.saveImage(); }},
    {"Recognize Text & QR Codes", [](PinWindowController& pin) { pin.recognizeText(); }},
    {"Open in Editor", [](PinWindowController& pin) { pin.openInEditor(); }},
    {"Zoom In", [](PinWindowController& pin) { pin.setZoom(PinGeometry::nextStepUp(pin.zoomScale())); }},
    {"Zoom Out", [](PinWindowController& pin) { pin.setZoom(PinGeometry::nextStepDown(pin.zoomScale())); }},
    {"Actual Size (100%)", [](PinWindowController& pin) { pin.setZoom(1); }},
    {"Lock and Click Through", [](PinWindowController& pin) { pin.setLocked(!pin.isLocked()); }},
    {"Close Pin", [](PinWindowController& pin) { pin.closeImmediately(); }},
};

constexpr double pinCornerRadius = 6;
constexpr double scrollZoomFactor = 1.06;
// A picture up to this many times the view's size is drawn smoothly straight away.
constexpr int pinCopyFactor = 2;

}  // namespace

bool PinContentView::showMenu() {
  if (!owner_ || !window()->isVisible()) return false;
  QMenu* menu = owner_->makeMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(mapToGlobal(rect().center()));
  return true;
}

PinContentView::PinContentView(const QImage& image, QSizeF pinnedSize, PinWindowController* owner)
    : image_(image), owner_(owner), hoverRing_(new PinHoverRing(this)), pinnedSize_(pinnedSize) {
  setObjectName(QStringLiteral("pin.image"));
  // The picture as a screen reader sees it: an image with the pin's actions and its menu.
  setAccessibleRole(this, QAccessible::Graphic);
  setAccessibleName(L10n::localized(QStringLiteral("Pinned screenshot")));
  std::vector<AccessibleAction> actions;
  for (const auto& [name, run] : pinActions)
    actions.push_back({L10n::localized(QString::fromUtf8(name)), [this, run = run] {
                         if (owner_) run(*owner_);
                       }});
  actions.push_back({QAccessibleActionInterface::showMenuAction(), [this] { showMenu(); }});
  setAccessibleActions(this, std::move(actions));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  setMouseTracking(true);
  resize(pinnedSize.toSize());
}

const QImage& PinContentView::displayImage() {
  if (displayImage_) return *displayImage_;
  const std::optional<double> s = PinGeometry::drawingReduction(image_.size(), pinnedSize_);
  if (!s) {
    displayImage_ = image_;
    return *displayImage_;
  }
  const QSize reduced(std::max(1, int(std::floor(image_.width() * *s))), std::max(1, int(std::floor(image_.height() * *s))));
  displayImage_ = PictureScaler::reduced(image_, reduced).value_or(image_);
  return *displayImage_;
}

void PinContentView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF bounds = rect();
  QPainterPath clip;
  clip.addRoundedRect(bounds, pinCornerRadius, pinCornerRadius);
  painter.save();
  painter.setClipPath(clip);
  const QImage& picture = displayImage();
  const QSize device = (bounds.size() * devicePixelRatioF()).toSize();
  if (picture.width() <= pinCopyFactor * device.width() && picture.height() <= pinCopyFactor * device.height()) {
    painter.drawImage(bounds, picture);
  } else if (scaled_ && scaled_->size() == device) {
    painter.drawImage(bounds, *scaled_);
  } else {
    requestScaledCopy(device);
    if (scaled_) {
      painter.drawImage(bounds, *scaled_);
    } else {
      painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
      painter.drawImage(bounds, picture);
    }
  }
  painter.restore();
  painter.setPen(QPen(QColor(0, 0, 0, int(0.15 * 255)), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), pinCornerRadius, pinCornerRadius);
}

void PinContentView::requestScaledCopy(QSize size) {
  if (size.isEmpty()) return;
  wanted_ = size;
  if (scaling_) return;
  scaling_ = size;
  const QPointer self(this);
  QThreadPool::globalInstance()->start([self, picture = displayImage(), size] {
    QImage copy = PictureScaler::reduced(picture, size).value_or(QImage());
    QMetaObject::invokeMethod(qApp, [self, copy = std::move(copy)] {
      if (!self) return;
      self->scaling_.reset();
      self->scaled_ = copy;
      if (self->wanted_ && *self->wanted_ != copy.size()) self->requestScaledCopy(*self->wanted_);
      self->update();
    }, Qt::QueuedConnection);
  });
}

void PinContentView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  hoverRing_->setGeometry(rect());
}

void PinContentView::updateHoverRing() { hoverRing_->setShown(hovered_); }

void PinContentView::enterEvent(QEnterEvent*) {
  hovered_ = true;
  updateHoverRing();
  if (!owner_) return;
  owner_->cancelToolbarHide();
  if (!owner_->isLocked()) owner_->showToolbar();
}

void PinContentView::leaveEvent(QEvent*) {
  hovered_ = false;
  updateHoverRing();
  if (owner_) owner_->pointerLeft();
}

void PinContentView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) {
    middleClickStarted_ = true;
    return;
  }
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // Clicking the pin gives it the keyboard.
  window()->activateWindow();
  setFocus(Qt::MouseFocusReason);
  pressedAt_ = event->globalPosition().toPoint();
  windowAtPress_ = window()->pos();
  dragging_ = false;
}

void PinContentView::mouseMoveEvent(QMouseEvent* event) {
  if (!pressedAt_ || !(event->buttons() & Qt::LeftButton)) return;
  const QPoint delta = event->globalPosition().toPoint() - *pressedAt_;
  if (!dragging_ && delta.manhattanLength() < QApplication::startDragDistance()) return;
  // The pin follows the pointer itself: a window manager's move would drop the distance already travelled
  // and swallow the release that ends a double click.
  dragging_ = true;
  window()->move(windowAtPress_ + delta);
}

void PinContentView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) {
    if (!middleClickStarted_) return;
    middleClickStarted_ = false;
    if (rect().contains(event->position().toPoint()) && owner_) owner_->closePin();
    return;
  }
  if (event->button() == Qt::LeftButton) {
    pressedAt_.reset();
    dragging_ = false;
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void PinContentView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && owner_) {
    owner_->closePin();
    return;
  }
  QWidget::mouseDoubleClickEvent(event);
}

void PinContentView::wheelEvent(QWheelEvent* event) {
  const double delta = !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 120.0;
  if (std::abs(delta) <= 0.1 || !owner_) return;
  const double zoom = owner_->zoomScale();
  owner_->setZoom(delta > 0 ? zoom * scrollZoomFactor : zoom / scrollZoomFactor, event->globalPosition());
}

bool PinContentView::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture && owner_) {
      owner_->setZoom(owner_->zoomScale() * (1 + gesture->value()), gesture->globalPosition());
      return true;
    }
  }
  return QWidget::event(event);
}

void PinContentView::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  if (event->key() == Qt::Key_Escape) {
    if (owner_) owner_->closePin();
    return;
  }
  if (!(modifiers & Qt::ControlModifier)) {
    const int step = (modifiers & Qt::ShiftModifier) ? 10 : 1;
    QPoint move;
    switch (event->key()) {
      case Qt::Key_Left: move = {-step, 0}; break;
      case Qt::Key_Right: move = {step, 0}; break;
      case Qt::Key_Up: move = {0, -step}; break;
      case Qt::Key_Down: move = {0, step}; break;
      default: return QWidget::keyPressEvent(event);
    }
    if (!owner_) return;
    window()->move(window()->pos() + move);
    owner_->layoutAccessories();
    return;
  }
  if (!owner_) return;
  switch (event->key()) {
    case Qt::Key_C: owner_->copyImage(); return;
    case Qt::Key_S: owner_->saveImage(); return;
    case Qt::Key_W: owner_->closePin(); return;
    case Qt::Key_L: owner_->setLocked(!owner_->isLocked()); return;
    case Qt::Key_E: owner_->openInEditor(); return;
    case Qt::Key_0: owner_->setZoom(1); return;
    case Qt::Key_Equal:
    case Qt::Key_Plus: owner_->setZoom(PinGeometry::nextStepUp(owner_->zoomScale())); return;
    case Qt::Key_Minus: owner_->setZoom(PinGeometry::nextStepDown(owner_->zoomScale())); return;
    default: QWidget::keyPressEvent(event);
  }
}

void PinContentView::contextMenuEvent(QContextMenuEvent* event) {
  if (!owner_) return;
  QMenu* menu = owner_->makeMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

}  // namespace pictavo
