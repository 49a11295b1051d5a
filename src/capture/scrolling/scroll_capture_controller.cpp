#include "capture/scrolling/scroll_capture_controller.h"

#include "capture/engine/screen_geometry.h"
#include "capture/overlay/style/recording_motion.h"
#include "capture/scrolling/scroll_hud_views.h"
#include "capture/store/capture_document.h"
#include "foundation/l10n/l10n.h"
#include "foundation/widgets/accessibility/announcement.h"

#include "foundation/widgets/label/label.h"
#include "platform/log/log.h"
#include "platform/dispatch/dispatch_queue.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QRegularExpression>

#include <cmath>
#include <utility>

namespace pictavo {

namespace {

constexpr int maxStitchLength = 60'000;

std::optional<ScrollCaptureController::Platform>& installedPlatform() {
  static std::optional<ScrollCaptureController::Platform> platform;
  return platform;
}

const Log& scrollLog() {
  static const Log log(QStringLiteral("ScrollCapture"));
  return log;
}

int roundedPercent(double fraction) { return int(std::lround(fraction * 100)); }

const QString cantRedo() { return L10n::localized(QStringLiteral("This frame can't be redone. Add the next frame instead.")); }

}  // namespace

ScrollCaptureController& ScrollCaptureController::shared() {
  static ScrollCaptureController* controller = new ScrollCaptureController(installedPlatform().value_or(Platform{}));
  return *controller;
}

void ScrollCaptureController::setPlatform(Platform platform) { installedPlatform() = std::move(platform); }

ScrollCaptureController::ScrollCaptureController(Platform platform) : platform_(std::move(platform)) { buildHUD(); }

ScrollCaptureController::~ScrollCaptureController() {
  delete panel_;
  if (!maskView_->parent()) delete maskView_;
  delete mask_;
}

double ScrollCaptureController::now() const {
  return std::chrono::duration<double>(MainTimers::shared().now().time_since_epoch()).count();
}

void ScrollCaptureController::after(double seconds, std::function<void()> work) {
  MainTimers::shared().schedule(std::chrono::milliseconds(std::lround(seconds * 1000)),
                                [alive = std::weak_ptr<int>(alive_), work = std::move(work)] {
                                  if (alive.lock()) work();
                                });
}

QRectF ScrollCaptureController::globalRegion() const {
  return screen_ ? region_.translated(screen_->frame.topLeft()) : region_;
}

void ScrollCaptureController::start(const ScreenInfo& screen, const QRectF& region, const QImage& first,
                                    std::optional<AfterCapture> then, std::optional<ScrollAxis> axis) {
  reset();
  screen_ = screen;
  region_ = region;
  then_ = then;
  worker_ = ScrollStitchWorker::make(first, maxStitchLength, axis);
  stitched_ = worker_->initial().state;
  thumbnail_ = worker_->initial().thumbnail;
  autoAxis_ = stitched_->axis;
  std::weak_ptr<int> alive = alive_;
  if (platform_.watchScreens) {
    screenObserver_ = platform_.watchScreens([this, alive] {
      if (alive.lock()) screensChanged();
    });
  }
  if (platform_.watchWheel) {
    scrollMonitor_ = platform_.watchWheel([this, alive](const WheelEvent& event) {
      if (alive.lock()) wheelMoved(event);
    });
  }
  mask_ = new ScrollMaskWindow(maskView_);
  mask_->show(ScreenGeometry::flipped(screen.frame, ScreenGeometry::mainScreenHeight()),
              ScreenGeometry::flipped(region, screen.frame.height()), first.size());
  placeHUD();
  refresh();
  scrollLog().info(QStringLiteral("Scrolling capture started: %1 x %2 frames").arg(first.width()).arg(first.height()));
  panel_->setAllowsKey(true);
  panel_->orderFrontRegardless();
  panel_->activateWindow();
  root_->setFocus();
  RecordingMotion::appear(root_, std::nullopt, 0, 0.97, 0.32);
}

void ScrollCaptureController::bringToFront() {
  if (!isActive()) return;
  panel_->orderFrontRegardless();
  panel_->activateWindow();
  root_->setFocus();
}

void ScrollCaptureController::prepareToQuit(std::function<void(bool)> reply) {
  if (isActive()) {
    quitWaiters_.push_back(std::move(reply));
    return finish();
  }
  // A capture already finished may still be on its way into the history.
  if (deliveriesInFlight_ > 0) return quitWaiters_.push_back(std::move(reply));
  reply(true);
}

void ScrollCaptureController::closeOverlapRow() {
  editingOverlap_ = false;
  root_->setFocus();
}

void ScrollCaptureController::captureFrame(double maxWait) {
  if (busy_ || !screen_ || !stitched_ || finishWhenIdle_) return;
  if (problem_ && (problem_->kind == ProblemKind::limit || problem_->kind == ProblemKind::sizeChanged)) return;
  busy_ = true;
  busyFrame_ = stitched_->frameCount + 1;
  note_.reset();
  scrolledSinceFrame_ = false;
  if (!automatic_) paused_ = false;
  if (editingOverlap_) closeOverlapRow();
  if (problem_ && (problem_->kind == ProblemKind::noMatch || problem_->kind == ProblemKind::captureFailed)) {
    problem_.reset();
    failedFrame_ = QImage();
  }
  refresh();
  grab(generation_, now() + maxWait);
}

void ScrollCaptureController::grab(QUuid generation, double deadline) {
  if (generation != generation_ || !screen_) return;
  if (motion_.lastEvent) {
    const double wait = *motion_.lastEvent + (motion_.coasting ? 0.3 : 0.12) - now();
    if (wait > 0 && deadline > now()) {
      return after(wait, [this, generation, deadline] { grab(generation, deadline); });
    }
  }
  const std::optional<ScrollAxis> scrolled = automatic_ ? std::optional(autoAxis_) : motionDirection();
  motion_.horizontal = motion_.vertical = motion_.down = motion_.right = 0;
  personScrolled_ = false;
  if (!platform_.grab) return frameCaptured(generation, std::nullopt, scrolled);
  std::weak_ptr<int> alive = alive_;
  platform_.grab(*screen_, region_, [this, alive, generation, scrolled](std::optional<QImage> image) {
    if (alive.lock()) frameCaptured(generation, std::move(image), scrolled);
  });
}

void ScrollCaptureController::frameCaptured(QUuid generation, std::optional<QImage> image,
                                            std::optional<ScrollAxis> scrolled) {
  if (generation != generation_ || !screen_) return;
  const std::optional<QImage>& frame = image;
  if (!frame || frame->isNull()) {
    busy_ = false;
    busyFrame_.reset();
    report({ProblemKind::captureFailed});
    if (finishWhenIdle_) finish();
    return;
  }
  submit(ScrollStitchWorker::Append{*frame, std::nullopt, scrolled});
}

void ScrollCaptureController::submit(Operation operation) {
  if (!worker_ || !stitched_) return;
  busy_ = true;
  if (std::holds_alternative<ScrollStitchWorker::Append>(operation)) busyFrame_ = stitched_->frameCount + 1;
  else if (std::holds_alternative<ScrollStitchWorker::RestitchLast>(operation)) busyFrame_ = stitched_->frameCount;
  else busyFrame_.reset();
  ++stitchesInFlight_;
  refresh();
  std::weak_ptr<int> alive = alive_;
  worker_->perform(operation, [this, alive, generation = generation_, operation](ScrollStitchWorker::Result result) {
    if (!alive.lock()) return;
    --stitchesInFlight_;
    if (generation == generation_) handle(result, operation);
  });
}

void ScrollCaptureController::handle(const ScrollStitchWorker::Result& result, const Operation& operation) {
  using Kind = ScrollStitchWorker::OutcomeKind;
  busy_ = false;
  busyFrame_.reset();
  const int previousLength = stitched_ ? stitched_->frameBottoms.back() : 0;
  stitched_ = result.state;
  thumbnail_ = result.thumbnail;
  const auto* append = std::get_if<ScrollStitchWorker::Append>(&operation);
  // The clicks posted before this frame teach the step once; a later frame (one scrolled by hand while paused)
  // must not divide its growth by them.
  const int clicks = append ? std::exchange(clicksPosted_, 0) : 0;
  switch (result.outcome.kind) {
    case Kind::appended:
      duplicates_ = 0;
      failedFrame_ = QImage();
      note_.reset();
      reachedEnd_ = false;
      if (stitched_->axisSettled) autoAxis_ = stitched_->axis;
      // The longest shift a click gave: a step cut short (the page's end, a click let go by) would teach a
      // shorter one, and the next step's clicks would then send the page past what its frame can be matched at.
      if (clicks > 0 && stitched_->frameBottoms.back() > previousLength && stitched_->frameCount > 1) {
        pixelsPerClick_ =
            std::max(pixelsPerClick_.value_or(0), double(stitched_->frameBottoms.back() - previousLength) / clicks);
      }
      if (problem_ && problem_->kind != ProblemKind::limit) problem_.reset();
      if (append && !append->overlap && !stitched_->overlaps.empty() && stitched_->overlaps.back() < 1.0 / 3) {
        problem_ = Problem{ProblemKind::lowOverlap, stitched_->frameCount, roundedPercent(stitched_->overlaps.back())};
        automatic_ = false;
      }
      break;
    case Kind::duplicate:
      ++duplicates_;
      if (automatic_) {
        // A page may let one wheel step go by (it drew late, or took the click for itself): each direction gets
        // two steps before it counts as not moving, and a page not seen to move down yet is then tried sideways.
        if (duplicates_ >= 2 && !stitched_->axisSettled && autoAxis_ == ScrollAxis::vertical) {
          autoAxis_ = ScrollAxis::horizontal;
          duplicates_ = 0;
        } else if (duplicates_ >= 2) {
          automatic_ = false;
          reachedEnd_ = true;
          note_ = L10n::localized(QStringLiteral("Reached the end of the page. Press Done to finish."));
          scrollLog().info(QStringLiteral("Automatic scrolling reached the end: %1 frames").arg(stitched_->frameCount));
        }
      } else {
        const bool sideways = stitched_->axisSettled ? stitched_->axis == ScrollAxis::horizontal
                                                     : append && append->scrolled == ScrollAxis::horizontal;
        note_ = L10n::localized(sideways ? QStringLiteral("Nothing new to add. Scroll right, then add the frame.")
                                         : QStringLiteral("Nothing new to add. Scroll down, then add the frame."));
      }
      break;
    case Kind::removed:
      note_ = L10n::localized(
          stitched_->axis == ScrollAxis::horizontal
              ? QStringLiteral("Scroll back left a little so frames overlap by at least a third, then add the frame again.")
              : QStringLiteral("Scroll back up a little so frames overlap by at least a third, then add the frame again."));
      break;
    case Kind::notRemoved:
      note_ = cantRedo();
      break;
    case Kind::failed: {
      const StitchError error = result.outcome.error.value_or(StitchError{});
      if (std::holds_alternative<ScrollStitchWorker::RestitchLast>(operation)) {
        failedFrame_ = QImage();
        note_ = error.message();
        report({ProblemKind::lowOverlap, stitched_->frameCount,
                stitched_->overlaps.empty() ? 0 : roundedPercent(stitched_->overlaps.back())});
      } else if (error.kind == StitchError::Kind::noOverlap) {
        failedFrame_ = result.outcome.frame;
        if (append) failedScrolled_ = append->scrolled;
        coveredBy_.reset();
        if (screen_ && platform_.listedWindows) {
          coveredBy_ = coveringWindow(platform_.listedWindows(), globalRegion(), std::int32_t(QCoreApplication::applicationPid()));
        }
        report({ProblemKind::noMatch, stitched_->frameCount + 1});
      } else if (error.kind == StitchError::Kind::sizeMismatch) {
        report({ProblemKind::sizeChanged});
      } else if (error.kind == StitchError::Kind::limitReached) {
        report({ProblemKind::limit});
      } else {
        report({ProblemKind::captureFailed});
      }
      if (finishWhenIdle_) finish();
      return;
    }
  }
  refresh();
  std::weak_ptr<int> alive = alive_;
  if (finishWhenIdle_) return finish();
  if (automatic_ && !problem_) {
    MainQueue::async([this, alive] {
      if (alive.lock()) autoStep();
    });
  } else if (!automatic_) {
    MainQueue::async([this, alive] {
      if (alive.lock()) followScroll();
    });
  }
}

void ScrollCaptureController::report(Problem problem) {
  scrollLog().info(QStringLiteral("Scrolling capture problem %1 at frame %2").arg(int(problem.kind)).arg(problem.frame));
  problem_ = problem;
  automatic_ = false;
  if (editingOverlap_) closeOverlapRow();
  refresh();
  announce(warning_, warningText_->text(), AnnouncementPriority::high);
}

void ScrollCaptureController::retake() {
  if (busy_ || !problem_) return;
  if (problem_->kind == ProblemKind::lowOverlap) {
    problem_.reset();
    if (editingOverlap_) closeOverlapRow();
    if (stitched_ && stitched_->canRemoveLast) return submit(ScrollStitchWorker::RemoveLast{});
    note_ = cantRedo();
    return refresh();
  }
  if (problem_->kind == ProblemKind::noMatch || problem_->kind == ProblemKind::captureFailed) captureFrame(1.5);
}

void ScrollCaptureController::showOverlapField() {
  if (busy_) return;
  editingOverlap_ = true;
  overlapField_->clear();
  refresh();
  overlapField_->setFocus();
}

int ScrollCaptureController::frameLength() const {
  if (!stitched_) return 0;
  const ScrollAxis axis = stitched_->axisSettled ? stitched_->axis : failedScrolled_.value_or(stitched_->axis);
  return axis == ScrollAxis::horizontal ? stitched_->frameWidth : stitched_->frameHeight;
}

void ScrollCaptureController::applyOverlap() {
  if (!stitched_ || busy_) return;
  const int L = frameLength();
  const QString text = overlapField_->text().trimmed();
  static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
  bool ok = integer.match(text).hasMatch();
  const int n = ok ? text.toInt(&ok) : 0;
  if (!ok || n <= 0 || n >= L) {
    note_ = L10n::localized(QStringLiteral("Enter a whole number of pixels between 1 and %d."), {L - 1});
    return refresh();
  }
  std::optional<Operation> operation;
  if (problem_ && problem_->kind == ProblemKind::noMatch) {
    if (failedFrame_.isNull()) return;
    const ScrollAxis axis = stitched_->axisSettled ? stitched_->axis : failedScrolled_.value_or(stitched_->axis);
    operation = ScrollStitchWorker::Append{failedFrame_, n, axis};
  } else if (problem_ && problem_->kind == ProblemKind::lowOverlap) {
    if (!stitched_->canRemoveLast) {
      note_ = cantRedo();
      return refresh();
    }
    operation = ScrollStitchWorker::RestitchLast{n};
  } else {
    return;
  }
  problem_.reset();
  editingOverlap_ = false;
  note_.reset();
  root_->setFocus();
  submit(*operation);
}

void ScrollCaptureController::finish() {
  if (!stitched_ || !screen_) return;
  if (busy_) {
    finishWhenIdle_ = true;
    automatic_ = false;
    autoStep_ = QUuid::createUuid();
    return refresh();
  }
  finishWhenIdle_ = false;
  const std::optional<AfterCapture> then = then_;
  const int frameCount = stitched_->frameCount;
  const QImage image = stitched_->image;
  const bool vertical = stitched_->axis == ScrollAxis::vertical;
  std::vector<std::function<void(bool)>> waiters = std::exchange(quitWaiters_, {});
  const double w = std::max(image.width(), 1), h = std::max(image.height(), 1);
  const QSizeF size = vertical ? QSizeF(region_.width(), region_.width() * h / w)
                               : QSizeF(region_.height() * w / h, region_.height());
  reset();
  deliver(image, size, frameCount, then, std::move(waiters));
}

// Quitting is answered once the picture is in the history: a long capture is built in the background, and
// answering before that would let the application end with it half made.
void ScrollCaptureController::deliver(const QImage& image, QSizeF size, int frameCount,
                                      std::optional<AfterCapture> then,
                                      std::vector<std::function<void(bool)>> waiters) {
  ++deliveriesInFlight_;
  for (auto& waiter : waiters) quitWaiters_.push_back(std::move(waiter));
  std::weak_ptr<int> alive = alive_;
  const auto filed = [this, alive] {
    if (!alive.lock()) return;
    if (--deliveriesInFlight_ > 0 || isActive()) return;
    for (auto& waiter : std::exchange(quitWaiters_, {})) waiter(true);
  };
  CaptureDocument::make(
      image, size, L10n::localized(QStringLiteral("Scrolling Capture")), CaptureKind::scrolling, std::nullopt, {},
      [this, alive, frameCount, then, filed](std::expected<CaptureDocument, CaptureError> made) {
        if (!alive.lock()) return;
        if (!made) {
          if (platform_.presentError) platform_.presentError(toPlatformError(made.error()));
          return filed();
        }
        made->frameCount = frameCount;
        if (!platform_.deliver) return filed();
        platform_.deliver(*made, then, filed);
      });
}

void ScrollCaptureController::cancel() {
  if (!stitched_) return;
  if (stitched_->frameCount > 1) {
    const bool wasAutomatic = automatic_;
    const bool wasFinishing = finishWhenIdle_;
    automatic_ = false;
    finishWhenIdle_ = false;
    autoStep_ = QUuid::createUuid();
    // The question is an ordinary dialog: a panel kept on top would hide it, and the mask, above every window
    // the window manager stacks, would dim it.
    if (panel_) panel_->setLevel(HUDPanel::normalLevel);
    if (mask_) mask_->hide();
    const bool discard =
        platform_.confirm &&
        platform_.confirm(L10n::localized(QStringLiteral("Discard this scrolling capture?")),
                          L10n::localized(QStringLiteral("The %d frames captured so far will be discarded."),
                                          {stitched_->frameCount}),
                          L10n::localized(QStringLiteral("Discard")));
    if (panel_) panel_->setLevel(HUDPanel::statusBarLevel);
    if (!discard) {
      if (mask_) {
        mask_->setVisible(true);
        mask_->raise();
      }
      if (wasFinishing) finish();
      else if (wasAutomatic) toggleAuto();
      if (isActive()) bringToFront();
      return;
    }
  }
  reset();
}

void ScrollCaptureController::screensChanged() {
  if (!screen_ || !stitched_ || (problem_ && problem_->kind == ProblemKind::sizeChanged)) return;
  const std::vector<ScreenInfo> screens = platform_.screens ? platform_.screens() : ScreenInfo::all();
  for (const ScreenInfo& s : screens) {
    if (s.frame == screen_->frame && s.backingScaleFactor == screen_->backingScaleFactor) return;
  }
  generation_ = QUuid::createUuid();
  busy_ = false;
  busyFrame_.reset();
  report({ProblemKind::sizeChanged});
  if (finishWhenIdle_) finish();
}

void ScrollCaptureController::reset() {
  generation_ = QUuid::createUuid();
  busy_ = automatic_ = paused_ = false;
  busyFrame_.reset();
  worker_.reset();
  stitched_.reset();
  thumbnail_ = QImage();
  screen_.reset();
  screenObserver_.reset();
  scrollMonitor_.reset();
  motion_ = {};
  autoAxis_ = ScrollAxis::vertical;
  failedScrolled_.reset();
  problem_.reset();
  failedFrame_ = QImage();
  note_.reset();
  coveredBy_.reset();
  editingOverlap_ = reachedEnd_ = finishWhenIdle_ = scrolledSinceFrame_ = false;
  duplicates_ = 0;
  clicksPosted_ = 0;
  pixelsPerClick_.reset();
  autoStep_ = QUuid::createUuid();
  then_.reset();
  if (deliveriesInFlight_ == 0) {
    for (auto& waiter : std::exchange(quitWaiters_, {})) waiter(true);
  }
  preview_->clear();
  strip_->clear();
  setShowsStrip(false);
  if (panel_) panel_->orderOut();
  if (mask_) {
    mask_->hide();
    maskView_->setParent(nullptr);
    mask_->deleteLater();
    mask_ = nullptr;
  }
  if (std::holds_alternative<CaptureActivity::Scrolling>(ActivityMonitor::shared().current().value)) {
    ActivityMonitor::shared().update(CaptureActivity{});
  }
}

}  // namespace pictavo
