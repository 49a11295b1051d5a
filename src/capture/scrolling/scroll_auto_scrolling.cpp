// Automatic scrolling and the tracking of the user's own scrolling, as operations of the controller.
#include "capture/scrolling/scroll_capture_controller.h"

#include "foundation/l10n/l10n.h"

#include <cmath>

namespace pictavo {

namespace {

// X11 wheels move by lines: the page's shift per click is learnt from the stitched steps. The whole clicks
// nearest `wanted` pixels, but none that move the page further than `reach`: rounded alone, a few long clicks
// could move it past what the next frame can be matched at, as in a window whose tool bars leave less of it to
// scroll than half its height.
int wheelClicks(double wanted, double reach, std::optional<double> pixelsPerClick) {
  if (!pixelsPerClick || *pixelsPerClick <= 0) return 1;
  const long nearest = std::lround(wanted / *pixelsPerClick);
  return int(std::max(1L, std::min(nearest, long(std::floor(reach / *pixelsPerClick)))));
}

}  // namespace

int ScrollCaptureController::autoScrollDistance(const QRectF& region, ScrollAxis axis) {
  return -int(std::trunc((axis == ScrollAxis::vertical ? region.height() : region.width()) * 0.5));
}

std::optional<ScrollAxis> ScrollCaptureController::motionDirection() const {
  const double h = std::abs(motion_.horizontal), v = std::abs(motion_.vertical);
  if (h >= 6 && h > 2 * v) return ScrollAxis::horizontal;
  if (v >= 6 && v > 2 * h) return ScrollAxis::vertical;
  return std::nullopt;
}

std::optional<ScrollAxis> ScrollCaptureController::motionAxis() const {
  if (!stitched_) return std::nullopt;
  if (stitched_->axisSettled) return stitched_->axis;
  if (const auto direction = motionDirection()) return direction;
  return stitched_->axis == ScrollAxis::horizontal ? std::optional(ScrollAxis::horizontal) : std::nullopt;
}

std::optional<ScrollAxis> ScrollCaptureController::displayAxis() const {
  return automatic_ ? std::optional(autoAxis_) : motionAxis();
}

void ScrollCaptureController::wheelMoved(const WheelEvent& event) {
  if (!screen_ || !globalRegion().contains(event.at)) return;
  const double factor = event.precise ? 1 : 10;
  const double dx = event.dx * factor, dy = event.dy * factor;
  const std::optional<ScrollAxis> before = displayAxis();
  motion_.horizontal += std::abs(dx);
  motion_.vertical += std::abs(dy);
  motion_.down -= dy;
  motion_.right -= dx;
  motion_.lastEvent = now();
  if (event.momentumEnded || event.began) motion_.coasting = false;
  if (event.momentumBegan) motion_.coasting = true;
  if (displayAxis() != before) refresh();
  personScrolled_ = true;
  followScroll();
}

void ScrollCaptureController::followScroll() {
  if (!personScrolled_) return;
  const auto distance = [this] {
    const std::optional<ScrollAxis> axis = motionAxis();
    if (axis == ScrollAxis::horizontal) return motion_.right;
    if (axis == ScrollAxis::vertical) return motion_.down;
    return std::max(motion_.right, motion_.down);
  };
  const auto blocked = [this] { return automatic_ || busy_ || finishWhenIdle_ || editingOverlap_ || problem_ || !stitched_; };
  if (distance() < 8 || blocked()) return;
  followStep_ = QUuid::createUuid();
  const double L = motionAxis() == ScrollAxis::horizontal ? region_.width() : region_.height();
  if (distance() >= 0.5 * L) return captureFrame(0);
  const double rest = motion_.lastEvent ? std::max(*motion_.lastEvent + (motion_.coasting ? 0.3 : 0.12) - now(), 0.0) : 0;
  after(std::max(0.12, rest), [this, generation = generation_, step = followStep_, distance, blocked] {
    if (generation != generation_ || step != followStep_ || !personScrolled_ || distance() < 8 || blocked()) return;
    captureFrame(1.5);
  });
}

void ScrollCaptureController::toggleAuto() {
  if (automatic_) {
    automatic_ = false;
    paused_ = true;
    autoStep_ = QUuid::createUuid();
    // The step's frame is no longer taken, so its clicks teach nothing.
    clicksPosted_ = 0;
    return refresh();
  }
  if (!worker_ || finishWhenIdle_) return;
  if (problem_ && (problem_->kind == ProblemKind::limit || problem_->kind == ProblemKind::sizeChanged)) return;
  if (!platform_.canPostEvents || !platform_.canPostEvents()) {
    if (platform_.showEventPermissionNotice) platform_.showEventPermissionNotice();
    return;
  }
  automatic_ = true;
  paused_ = false;
  duplicates_ = 0;
  reachedEnd_ = false;
  note_.reset();
  if (!stitched_) autoAxis_ = ScrollAxis::vertical;
  else if (stitched_->axisSettled) autoAxis_ = stitched_->axis;
  else if (const auto direction = motionDirection()) autoAxis_ = *direction;
  if (editingOverlap_) closeOverlapRow();
  if (problem_ && problem_->kind == ProblemKind::lowOverlap) problem_.reset();
  if (problem_ && (problem_->kind == ProblemKind::noMatch || problem_->kind == ProblemKind::captureFailed)) {
    problem_.reset();
    failedFrame_ = QImage();
    // The first step takes the frame again where the page stands instead of scrolling further.
    scrolledSinceFrame_ = true;
  }
  refresh();
  autoStep();
}

void ScrollCaptureController::startAutoScroll() {
  if (!automatic_) toggleAuto();
}

void ScrollCaptureController::autoStep() {
  if (!automatic_ || busy_ || problem_ || !screen_) return;
  if (!scrolledSinceFrame_) {
    if (!platform_.canPostEvents || !platform_.canPostEvents()) {
      automatic_ = false;
      paused_ = true;
      autoStep_ = QUuid::createUuid();
      refresh();
      if (platform_.showEventPermissionNotice) platform_.showEventPermissionNotice();
      return;
    }
    // About half the area; no further than the stitcher looks for a match past the fixed bands of the last join,
    // and leaving a third of the frame to overlap.
    const bool vertical = autoAxis_ == ScrollAxis::vertical;
    const int length = stitched_ ? (vertical ? stitched_->frameHeight : stitched_->frameWidth) : 0;
    const double pixelsPerPoint = length / std::max(vertical ? region_.height() : region_.width(), 1.0);
    const bool banded = stitched_ && stitched_->frameCount > 1 && stitched_->axis == autoAxis_;
    const int reach = std::min(
        ScrollStitcher::largestShift(length, banded ? stitched_->header : 0, banded ? stitched_->footer : 0),
        length * 2 / 3);
    const int clicks =
        wheelClicks(std::abs(autoScrollDistance(region_, autoAxis_)) * pixelsPerPoint, reach, pixelsPerClick_);
    clicksPosted_ = 0;
    if (platform_.postScroll && platform_.postScroll(globalRegion().center(), autoAxis_, clicks)) {
      clicksPosted_ = clicks;
      scrolledSinceFrame_ = true;
    }
  }
  const QUuid generation = generation_;
  autoStep_ = QUuid::createUuid();
  after(0.55, [this, generation, step = autoStep_] {
    if (generation == generation_ && step == autoStep_ && automatic_) captureFrame(1.5);
  });
}

}  // namespace pictavo
