#include "capture/overlay/hud/recording_blur_view.h"

#include "capture/overlay/style/recording_bar_style.h"
#include "foundation/theme/theme.h"
#include "platform/x11/compositing_manager.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace pictavo {

// The blurring views of one top-level window and the one request they make together: a child of that window,
// so it goes with it, and asks again, once, on the next turn of the event loop after any of them changed.
class RecordingBlurRegion : public QObject {
 public:
  static RecordingBlurRegion* of(QWidget* window) {
    static const QString name = QStringLiteral("pictavo.recordingBlurRegion");
    if (auto* found = dynamic_cast<RecordingBlurRegion*>(window->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)))
      return found;
    auto* made = new RecordingBlurRegion(window);
    made->setObjectName(name);
    return made;
  }

  void add(RecordingBlurView* view) {
    if (!views_.contains(view)) views_.append(view);
    schedule();
  }
  void remove(RecordingBlurView* view) {
    views_.removeAll(view);
    schedule();
  }
  void schedule() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
      pending_ = false;
      apply();
    });
  }

 private:
  explicit RecordingBlurRegion(QWidget* window) : QObject(window), window_(window) {}

  void apply() {
    if (!window_->internalWinId()) return;
    QRegion region;
    for (const RecordingBlurView* view : views_) region += view->shapeInWindow();
    x11::setBlurBehind(std::uint32_t(window_->internalWinId()), region);
  }

  QWidget* window_;
  QList<RecordingBlurView*> views_;  // each takes itself off as it goes
  bool pending_ = false;
};

RecordingBlurView* RecordingBlurView::make(double cornerRadius, QWidget* parent) {
  return new RecordingBlurView(cornerRadius, parent);
}

RecordingBlurView::RecordingBlurView(double cornerRadius, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

RecordingBlurView::~RecordingBlurView() {
  if (region_) region_->remove(this);
}

bool RecordingBlurView::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
      // Reduce Transparency asks for solid surfaces, blur or not.
      blurs_ = !Theme::reduceTransparency() && x11::compositingManagerRuns().value_or(false);
      if (blurs_) {
        watchAncestors();
        region_ = RecordingBlurRegion::of(window());
        region_->add(this);
      }
      break;
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
      if (region_) region_->schedule();
      break;
    default: break;
  }
  return QWidget::event(event);
}

bool RecordingBlurView::eventFilter(QObject* watched, QEvent* event) {
  // An ancestor that moves or resizes moves this view within the window without telling it.
  const auto type = event->type();
  if (region_ && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide))
    region_->schedule();
  return QWidget::eventFilter(watched, event);
}

void RecordingBlurView::watchAncestors() {
  for (QWidget* ancestor = parentWidget(); ancestor && !ancestor->isWindow(); ancestor = ancestor->parentWidget()) {
    ancestor->removeEventFilter(this);
    ancestor->installEventFilter(this);
  }
}

QRegion RecordingBlurView::shapeInWindow() const {
  if (!blurs_ || !isVisible()) return {};
  const qreal scale = window()->devicePixelRatioF();
  QPainterPath shape;
  shape.addRoundedRect(QRectF(mapTo(window(), QPoint(0, 0)), QSizeF(size())), cornerRadius_, cornerRadius_);
  return QRegion(QTransform::fromScale(scale, scale).map(shape).toFillPolygon().toPolygon());
}

void RecordingBlurView::paintEvent(QPaintEvent*) {
  if (blurs_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor opaque = RecordingBarStyle::background();
  opaque.setAlphaF(1);
  QPainterPath shape;
  shape.addRoundedRect(rect(), cornerRadius_, cornerRadius_);
  painter.fillPath(shape, opaque);
}

}  // namespace pictavo
