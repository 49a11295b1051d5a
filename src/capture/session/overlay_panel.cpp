#include "capture/session/overlay_panel.h"

#include "capture/engine/own_windows_aside.h"

#include "capture/session/session_x11.h"
#include "capture/session/view/screenshot_canvas_view.h"
#include "platform/wayland/sway_ipc.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWindow>

#include <cstdlib>

namespace pictavo {
namespace {

bool isClampedMouseEvent(QEvent::Type type) {
  return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ||
         type == QEvent::MouseButtonDblClick;
}

}  // namespace

OverlayPanel::OverlayPanel(const QRect& frame, const QRectF& modelFrame, bool seeThrough)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      modelFrame_(modelFrame),
      seeThrough_(seeThrough) {
  setObjectName(QStringLiteral("overlay.panel"));
  // Chosen before the native window exists: the visual must carry alpha for an early, see-through panel.
  if (seeThrough_) setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_ShowWithoutActivating, false);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setGeometry(frame);
}

OverlayPanel::~OverlayPanel() {
  removeEdgeMonitors();
  // Nothing is left to tell of the pointer.
  if (pointerHeard_) *pointerHeard_ = true;
}

void OverlayPanel::setOpaque(bool opaque) {
  if (opaque_ == opaque) return;
  opaque_ = opaque;
  update();
}

void OverlayPanel::setIgnoresMouseEvents(bool ignores) {
  setAttribute(Qt::WA_TransparentForMouseEvents, ignores);
  if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowTransparentForInput, ignores);
}

bool OverlayPanel::ignoresMouseEvents() const { return testAttribute(Qt::WA_TransparentForMouseEvents); }

void OverlayPanel::setAlpha(double alpha) {
  alpha_ = alpha;
  setWindowOpacity(alpha);
  // Without a compositor opacity does nothing: gone must still mean gone at once.
  if (alpha <= 0 && !SessionX11::hasCompositor()) hide();
}

void OverlayPanel::setFrames(const QRect& frame, const QRectF& modelFrame) {
  modelFrame_ = modelFrame;
  setGeometry(frame);
  if (canvas_) canvas_->setGeometry(rect());
}

void OverlayPanel::shrink() { setGeometry(QRect(geometry().topLeft(), QSize(1, 1))); }

void OverlayPanel::setCanvas(ScreenshotCanvasView* canvas) {
  if (canvas_ == canvas) return;
  removeCanvas();
  canvas_ = canvas;
  if (!canvas_) return;
  canvas_->setParent(this);
  canvas_->setGeometry(rect());
  canvas_->installEventFilter(this);
  canvas_->setMouseTracking(true);
  if (wayland::pointerPlaceNeedsAsking() && !(pointerHeard_ && *pointerHeard_)) canvas_->setPointerPlaceUnknown();
  canvas_->show();
}

void OverlayPanel::removeCanvas() {
  if (!canvas_) return;
  ScreenshotCanvasView* old = canvas_;
  canvas_ = nullptr;
  old->removeEventFilter(this);
  old->hide();
  // It may be the object whose event is being handled right now.
  old->deleteLater();
}

void OverlayPanel::makeKeyAndOrderFront() {
  orderFrontRegardless();
  activateWindow();
  if (canvas_) canvas_->setFocus(Qt::OtherFocusReason);
  else setFocus(Qt::OtherFocusReason);
}

void OverlayPanel::orderFrontRegardless() {
  // Set aside for a grab, it is off the screen while Qt may still count it shown: back now, with its picture.
  const bool wasAside = OwnWindowsAside::showNow(windowHandle(), [panel = QPointer(this)] {
    if (panel && panel->onPutBack_) panel->onPutBack_();
  });
  if (!isVisible() || wasAside) {
    exposedOnce_ = false;
    if (pointerHeard_) *pointerHeard_ = true;
    pointerHeard_.reset();
    if (canvas_ && wayland::pointerPlaceNeedsAsking()) canvas_->setPointerPlaceUnknown();
  }
  show();
  raise();
  installEdgeMonitors();
}

void OverlayPanel::orderOut() {
  removeEdgeMonitors();
  hide();
}

void OverlayPanel::closePanel() {
  removeEdgeMonitors();
  removeCanvas();
  hide();
  deleteLater();
}

bool OverlayPanel::isKey() const { return isActiveWindow(); }

void OverlayPanel::installEdgeMonitors() {
  if (edgeMonitored_) return;
  edgeMonitored_ = true;
  guardTopEdge();
}

void OverlayPanel::removeEdgeMonitors() { edgeMonitored_ = false; }

OverlayPanel::Pointer& OverlayPanel::pointer() {
  static Pointer shared{
      [] { return SessionX11::pointerLocation(); },
      [](QPointF point) { SessionX11::warpPointer(point); },
      [] { return QGuiApplication::mouseButtons() != Qt::NoButton; },
  };
  return shared;
}

std::function<std::vector<QRectF>()>& OverlayPanel::screenFrames() {
  static std::function<std::vector<QRectF>()> frames = [] { return SessionX11::screenFrames(); };
  return frames;
}

void OverlayPanel::guardTopEdge() {
  if (!isVisible() || alpha_ <= 0) return;
  const Pointer& source = pointer();
  if (source.buttonsDown && source.buttonsDown()) return;
  if (canvas_ && canvas_->model().isSelectionLocked()) return;
  const std::optional<QPointF> location = source.location ? source.location() : std::nullopt;
  if (!location) return;
  std::vector<QRectF> others;
  if (screenFrames()) {
    for (const QRectF& frame : screenFrames()()) {
      if (frame != modelFrame_) others.push_back(frame);
    }
  }
  if (const auto moved = topEdgeCorrection(*location, modelFrame_, others); moved && source.warp) source.warp(*moved);
}

std::optional<QPointF> OverlayPanel::clampedLocation(QPointF location, QSizeF size) {
  if (size.width() <= 1 || size.height() <= 1) return std::nullopt;
  const QPointF clamped(std::clamp(location.x(), 0.0, size.width() - 0.5),
                        std::clamp(location.y(), 0.0, size.height() - 0.5));
  if (clamped == location) return std::nullopt;
  return clamped;
}

std::optional<QPointF> OverlayPanel::topEdgeCorrection(QPointF location, const QRectF& frame,
                                                       const std::vector<QRectF>& others) {
  const double maxY = frame.y() + frame.height();
  const bool atTop = location.x() >= frame.x() && location.x() < frame.x() + frame.width() &&
                     location.y() > maxY - 1 && location.y() <= maxY + 0.5;
  if (!atTop) return std::nullopt;
  const QPointF above(location.x(), maxY + 1);
  for (const QRectF& other : others) {
    // The mouse-in-rectangle test with y up: the bottom edge is outside, the top edge inside.
    if (above.x() >= other.x() && above.x() < other.x() + other.width() && above.y() > other.y() &&
        above.y() <= other.y() + other.height()) {
      return std::nullopt;
    }
  }
  return QPointF(location.x(), maxY - 1);
}

bool OverlayPanel::clampMouse(QObject* target, QEvent* event) {
  if (resending_ || !isClampedMouseEvent(event->type())) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  const auto* widget = qobject_cast<QWidget*>(target);
  if (!widget) return false;
  const std::optional<QPointF> clamped = clampedLocation(mouse->position(), widget->size());
  if (!clamped) return false;
  const QPointF shift = *clamped - mouse->position();
  QMouseEvent copy(mouse->type(), *clamped, mouse->scenePosition() + shift, mouse->globalPosition() + shift,
                   mouse->button(), mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
  copy.setTimestamp(mouse->timestamp());
  resending_ = true;
  QCoreApplication::sendEvent(target, &copy);
  resending_ = false;
  return true;
}

bool OverlayPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == canvas_) {
    // The canvas covers the panel, which then paints nothing itself.
    if (event->type() == QEvent::Paint) askForThePointer();
    // Only a move tells: XWayland reports an enter for a window mapped under where it last saw the pointer,
    // before sway has said anything.
    if (pointerHeard_ && event->type() == QEvent::MouseMove) *pointerHeard_ = true;
    if (event->type() == QEvent::MouseMove && edgeMonitored_) guardTopEdge();
    if (clampMouse(watched, event)) return true;
  }
  return QWidget::eventFilter(watched, event);
}

void OverlayPanel::askForThePointer() {
  if (pointerHeard_) return;
  pointerHeard_ = std::make_shared<std::atomic<bool>>(false);
  wayland::resendPointerPositionUntilHeard(pointerHeard_, [panel = QPointer<OverlayPanel>(this), heard = pointerHeard_] {
    // X's place is the pointer's now, though no move may come: XWayland saw the nudge where it already was.
    if (panel && panel->pointerHeard_ == heard && panel->canvas_ && panel->isVisible())
      panel->canvas_->pointerPlaceLearned();
  });
}

void OverlayPanel::mouseMoveEvent(QMouseEvent* event) {
  if (pointerHeard_) *pointerHeard_ = true;
  if (edgeMonitored_) guardTopEdge();
  QWidget::mouseMoveEvent(event);
}

void OverlayPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && onEscape_) {
    event->accept();
    // The callback may end the session that owns this panel.
    const auto escape = onEscape_;
    return escape();
  }
  QWidget::keyPressEvent(event);
}

void OverlayPanel::paintEvent(QPaintEvent*) {
  if (!exposedOnce_) {
    exposedOnce_ = true;
    askForThePointer();
    if (onExposed_) onExposed_();
  }
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(rect(), opaque_ ? QColor(Qt::black) : QColor(Qt::transparent));
}

}  // namespace pictavo
