#include "capture/delivery/quickpanel/quick_capture_panel.h"

#include "capture/delivery/quickpanel/capture_drag_view.h"
#include "capture/delivery/quickpanel/quick_compact_row.h"
#include "capture/delivery/quickpanel/quick_root_view.h"
#include "capture/delivery/quickpanel/quick_video_card.h"
#include "foundation/settings/app_settings.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/surfaces/card_view.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace pictavo {
namespace {

void setSwipeAlpha(QWidget* view, double alpha) {
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
  if (alpha >= 1) {
    if (effect) view->setGraphicsEffect(nullptr);
    return;
  }
  if (!effect) {
    effect = new QGraphicsOpacityEffect(view);
    view->setGraphicsEffect(effect);
  }
  effect->setOpacity(alpha);
}

void animateSwipe(QWidget* view, int x, double alpha, double seconds) {
  const int ms = int(std::lround(seconds * 1000));
  if (ms <= 0) {
    view->move(x, view->y());
    setSwipeAlpha(view, alpha);
    return;
  }
  auto* move = new QPropertyAnimation(view, "pos", view);
  move->setEndValue(QPoint(x, view->y()));
  move->setDuration(ms);
  move->setEasingCurve(QEasingCurve::OutCubic);
  move->start(QAbstractAnimation::DeleteWhenStopped);
  setSwipeAlpha(view, 0.999);
  if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect())) {
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setEndValue(alpha);
    fade->setDuration(ms);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
  }
}

}  // namespace

std::optional<QUuid> QuickCapturePanel::cardID(QPointF at) const {
  for (const auto& [id, shown] : rows_)
    if (shown->isVisibleTo(root_) && QRectF(shown->geometry()).contains(at)) return id;
  if (list_.isEmpty()) return std::nullopt;
  const QWidget* large = list_.items().front().isRecording ? static_cast<QWidget*>(videoCard_) : card_;
  if (QRectF(large->geometry()).contains(at)) return newestID();
  return std::nullopt;
}

std::vector<QWidget*> QuickCapturePanel::views(const QUuid& id) const {
  if (newestID() == id) {
    if (list_.items().front().isRecording) return {videoCard_};
    return {card_, preview_};
  }
  if (QuickCompactRow* shown = row(id)) return {shown};
  return {};
}

void QuickCapturePanel::applySwipe() {
  setSwipeAlpha(card_, 1);
  setSwipeAlpha(preview_, 1);
  setSwipeAlpha(videoCard_, 1);
  for (const auto& [id, shown] : rows_) setSwipeAlpha(shown, 1);
  if (swipeLeavingID_)
    for (QWidget* view : views(*swipeLeavingID_)) setSwipeAlpha(view, 0);
  if (!swipe_) return;
  const double offset = swipe_->second.offset();
  for (QWidget* view : views(swipe_->first)) {
    view->move(QuickPanelGeometry::margin + int(std::lround(offset)), view->y());
    setSwipeAlpha(view, swipe_->second.alpha());
  }
}

bool QuickCapturePanel::handleScroll(QWheelEvent* event, QPointF at) {
  if (event->phase() == Qt::ScrollMomentum || event->phase() == Qt::ScrollEnd) {
    if (event->phase() == Qt::ScrollMomentum) return swipeMomentum_;
  }
  if (event->pixelDelta().isNull()) return false;  // a mouse wheel never swipes
  const double now = event->timestamp() / 1000.0;
  const double dx = event->inverted() ? event->pixelDelta().x() : -event->pixelDelta().x();
  const double dy = event->pixelDelta().y();
  switch (event->phase()) {
    case Qt::ScrollBegin: return handleScrollPhase(ScrollPhase::began, dx, dy, at, now);
    case Qt::ScrollUpdate: return handleScrollPhase(ScrollPhase::changed, dx, dy, at, now);
    case Qt::ScrollEnd: return handleScrollPhase(ScrollPhase::ended, 0, 0, at, now);
    default: break;
  }
  // No phases (X11): a burst of smooth-scroll events is one gesture; a pause ends it.
  const auto phase = scrollBurst_.feed(now) == ScrollBurst::Phase::began ? ScrollPhase::began : ScrollPhase::changed;
  scrollEnd_->start(int(ScrollBurst::gap * 1000));
  return handleScrollPhase(phase, dx, dy, at, now);
}

bool QuickCapturePanel::handleScrollPhase(ScrollPhase phase, double dx, double dy, QPointF at, double now) {
  if (slidingOut_) return false;
  if (phase == ScrollPhase::began) {
    swipeMomentum_ = false;
    if (!swipe_) swipeStart_ = SwipeStart{cardID(at), 0, 0};
  }
  if (phase == ScrollPhase::ended || phase == ScrollPhase::cancelled) {
    swipeStart_.reset();
    if (!swipe_) return false;
    endSwipe(phase == ScrollPhase::cancelled);
    return true;
  }
  if (swipe_) {
    swipe_->second.move(dx, now);
    applySwipe();
    return true;
  }
  if (!swipeStart_) return false;
  swipeStart_->dx += dx;
  swipeStart_->dy += dy;
  if (std::abs(swipeStart_->dx) + std::abs(swipeStart_->dy) < 6) return true;
  const SwipeStart start = *swipeStart_;
  swipeStart_.reset();
  if (std::abs(start.dx) <= std::abs(start.dy) || !start.id) return false;
  QuickSwipe model;
  model.edge = isRight(settings_.overlayCorner()) ? 1 : -1;
  model.width = metrics().width;
  model.travel = start.dx * model.edge;
  model.samples = {{now, model.travel}};
  swipe_ = std::make_pair(*start.id, model);
  pauseCountdown();
  applySwipe();
  return true;
}

void QuickCapturePanel::endSwipe(bool cancelled) {
  if (!swipe_) return;
  const auto [id, model] = *swipe_;
  swipe_.reset();
  swipeMomentum_ = true;
  const std::vector<QWidget*> shown = views(id);
  const QuickSwipe::Release release = model.release(cancelled, Motion::reduceMotion(), metrics().compact);
  if (!release.flyOut) {
    for (QWidget* view : shown) animateSwipe(view, QuickPanelGeometry::margin, 1, release.duration);
    layout(false);
    restartCountdown();
    return;
  }
  swipeLeavingID_ = id;
  const int target = QuickPanelGeometry::margin + int(std::lround(release.targetOffset));
  for (QWidget* view : shown)
    animateSwipe(view, Motion::reduceMotion() ? view->x() : target, 0, release.duration);
  std::weak_ptr<bool> alive = alive_;
  MainTimers::shared().schedule(std::chrono::milliseconds(std::lround(release.duration * 1000)), [this, alive, id] {
    if (!alive.lock()) return;
    swipeLeavingID_.reset();
    close(id);
  });
}

}  // namespace pictavo
