#include "capture/session/screenshot_coordinator.h"

#include "capture/overlay/toolbar/overlay_toolbar_view.h"

#include "capture/session/keyboard_grab.h"
#include "capture/session/overlay_panel.h"
#include "capture/session/view/screenshot_canvas_view.h"
#include "capture/store/step_timeline.h"
#include "foundation/l10n/l10n.h"
#include "platform/dispatch/dispatch_queue.h"

#include <cmath>

namespace pictavo {

ScreenshotCoordinator& ScreenshotCoordinator::shared() {
  static auto* coordinator =
      new ScreenshotCoordinator(AppSettings::shared(), SessionServices::shared(), &KeyboardGrab::shared());
  return *coordinator;
}

ScreenshotCoordinator::ScreenshotCoordinator(AppSettings& settings, SessionServices& services, KeyboardGrab* keyboard)
    : settings_(settings), services_(services), keyboard_(keyboard) {}

ScreenshotCoordinator::~ScreenshotCoordinator() {
  lifetime_.reset();
  delayTimer_.cancel();
  spareTimer_.cancel();
  if (keyboard_) keyboard_->release();
  for (OverlayPanel* panel : panels_) {
    if (ScreenshotCanvasView* canvas = canvasOf(panel)) canvas->model().setDelegate(nullptr);
    delete panel;
  }
  for (OverlayPanel* panel : spares_) delete panel;
  for (OverlayPanel* panel : retiring_) delete panel;
  for (const Dormant& entry : dormant_) delete entry.panel;
}

int ScreenshotCoordinator::countdownSeconds(double delay) {
  if (!std::isfinite(delay) || delay <= 0) return 0;
  return static_cast<int>(std::ceil(delay));
}

std::optional<ScreenInfo> ScreenshotCoordinator::screen(QPointF at, const std::vector<ScreenInfo>& screens) {
  // The model's mouse-in-rectangle rule: y up, so the bottom edge is outside and the top edge inside.
  const auto holds = [at](const QRectF& r) {
    return at.x() >= r.x() && at.x() < r.x() + r.width() && at.y() > r.y() && at.y() <= r.y() + r.height();
  };
  for (const ScreenInfo& s : screens) {
    if (holds(s.frame)) return s;
  }
  for (const ScreenInfo& s : screens) {
    if (holds(s.frame.adjusted(-1, -1, 1, 1))) return s;
  }
  if (screens.empty()) return std::nullopt;
  return screens.front();
}

ScreenshotCoordinator::FailureResponse ScreenshotCoordinator::failureResponse(bool matters, bool hasEarlyPanel,
                                                                              bool grabFailed) {
  if (!matters) return FailureResponse::dropDisplay;
  if (hasEarlyPanel && grabFailed) return FailureResponse::retryWithoutEarlyOverlay;
  return FailureResponse::giveUp;
}

void ScreenshotCoordinator::runCountdown(int seconds, std::function<void()> done) {
  const QString text = L10n::localized(QStringLiteral("Capturing in %d s"));
  const auto toast = [this, text](int count) {
    if (services_.showToast) {
      services_.showToast(QString(text).replace(QStringLiteral("%d"), QString::number(count)), QString(),
                          QStringLiteral("timer"), countdownToastSeconds);
    }
  };
  toast(seconds);
  auto remaining = std::make_shared<int>(seconds);
  auto tick = std::make_shared<std::function<void()>>();
  std::weak_ptr<int> alive = lifetime_;
  *tick = [this, alive, remaining, toast, done = std::move(done), weakTick = std::weak_ptr(tick)] {
    if (!alive.lock()) return;
    if (--*remaining > 0) {
      toast(*remaining);
      if (auto next = weakTick.lock()) delayTimer_ = MainTimers::shared().schedule(countdownTick, [next] { (*next)(); });
      return;
    }
    delayTimer_ = {};
    if (services_.hideToast) services_.hideToast();
    done();
  };
  // The tick owns itself until the countdown ends or is cancelled.
  delayTimer_ = MainTimers::shared().schedule(countdownTick, [tick] { (*tick)(); });
}

void ScreenshotCoordinator::start(CaptureMode mode, std::optional<AfterCapture> then, double delay) {
  if (isCapturing_ || isCountingDown()) return;
  if (services_.closeRecordingSelection) services_.closeRecordingSelection();
  mode_ = mode;
  pendingThen_ = then;
  const int seconds = countdownSeconds(delay);
  if (seconds > 0) {
    runCountdown(seconds, [this, mode] { begin(mode, true); });
  } else {
    begin(mode, true);
  }
}

void ScreenshotCoordinator::cancelCountdown() {
  if (!isCountingDown()) return;
  delayTimer_.cancel();
  delayTimer_ = {};
  pendingThen_.reset();
  if (services_.hideToast) services_.hideToast();
}

bool ScreenshotCoordinator::passesGate() {
  if (services_.scrollingActive && services_.scrollingActive()) {
    pendingThen_.reset();
    return false;
  }
  // Screen capture needs no permission on X11.
  return true;
}

void ScreenshotCoordinator::begin(CaptureMode mode, bool earlyOverlay) {
  if (isCapturing_ || !passesGate()) return;
  CaptureLatency::mark("permission");
  const std::vector<ScreenInfo> screens = services_.screens ? services_.screens() : std::vector<ScreenInfo>{};
  const std::optional<QPointF> pointer = services_.pointerLocation ? services_.pointerLocation() : std::nullopt;
  const std::optional<ScreenInfo> pointerScreen =
      pointer ? screen(*pointer, screens) : (screens.empty() ? std::nullopt : std::optional(screens.front()));
  if (!pointerScreen) {
    pendingThen_.reset();
    return;
  }
  CaptureLatency::mark("screen");
  isCapturing_ = true;
  // The first shape may come soon after the selection locks; the controllers are made only then.
  if (services_.prepareSpokenLabels && mode != CaptureMode::fullscreen) services_.prepareSpokenLabels();
  mode_ = mode;
  cursorTakenAt_ = pointer;
  if (mode == CaptureMode::fullscreen) return beginFullScreen(*pointerScreen);
  focusBefore_ = services_.inputFocus ? services_.inputFocus() : 0;
  asideHold_ = std::make_unique<OwnWindowsAside::Hold>();

  ++session_;
  compositor_ = services_.hasCompositor && services_.hasCompositor();
  if (services_.leavesOwnWindowsOut && !services_.leavesOwnWindowsOut()) earlyOverlay = false;
  std::vector<ScreenInfo> ordered{*pointerScreen};
  for (const ScreenInfo& s : screens) {
    if (s.frame != pointerScreen->frame || s.displayNumber != pointerScreen->displayNumber) ordered.push_back(s);
  }
  const bool live = !settings_.freezeScreen() && mode != CaptureMode::colorPicker;
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    const bool isPointerScreen = i == 0;
    const std::optional<QPointF> at = isPointerScreen ? pointer : std::nullopt;
    if (live) {
      openLiveOverlay(ordered[i], isPointerScreen, at);
    } else {
      requestFrozenScreen(ordered[i], isPointerScreen, at, earlyOverlay);
    }
    // A failure answered inline may already have ended this session.
    if (!isCapturing_) return;
  }
  if (mode == CaptureMode::text && services_.primeTextRecognition) services_.primeTextRecognition();
}

bool ScreenshotCoordinator::captureForInsertion(InsertionCompletion completion) {
  if (isCapturing_ || isCountingDown() || !panels_.empty() || insertion_) return false;
  if (services_.closeRecordingSelection) services_.closeRecordingSelection();
  insertion_ = std::move(completion);
  mode_ = CaptureMode::area;
  begin(CaptureMode::area, true);
  if (isCapturing_) return true;
  insertion_ = {};
  return false;
}

void ScreenshotCoordinator::tearDown(bool keepingInsertion) {
  InsertionCompletion taken;
  if (!keepingInsertion) taken = std::exchange(insertion_, {});
  CaptureLatency::cancel();
  screenObserver_.reset();
  if (keyboard_) keyboard_->release();
  asideHold_.reset();
  std::weak_ptr<int> alive = lifetime_;
  for (OverlayPanel* panel : panels_) {
    panel->setAlpha(0);
    panel->setIgnoresMouseEvents(true);
    if (ScreenshotCanvasView* canvas = canvasOf(panel)) {
      canvas->model().setDelegate(nullptr);
      canvas->setCursor(Qt::ArrowCursor);
    }
    retiring_.push_back(panel);
    MainQueue::async([this, alive, panel] {
      if (alive.lock()) retirePanel(panel);
    });
  }
  panels_.clear();
  panelDisplays_.clear();
  ++session_;
  activeWindow_ = nullptr;
  overlayScreen_.reset();
  isCapturing_ = false;
  // The next session's tool bar, built once this one's panels are gone.
  MainTimers::shared().schedule(std::chrono::milliseconds(500), [alive] {
    if (alive.lock()) OverlayToolbarView::prewarm();
  });
  if (taken) taken(std::optional<CaptureDocument>{});
}

void ScreenshotCoordinator::switchToRecording() {
  pendingThen_.reset();
  const std::optional<ScreenInfo> screen = overlayScreen_;
  const std::vector<OverlayPanel*> panels = panels_;
  tearDown(false);
  for (OverlayPanel* panel : panels) panel->orderOut();
  if (!screen) return;
  if (services_.openRecordingSelection) return services_.openRecordingSelection(*screen);
  unavailable("Screen recording");
}

ScreenshotCanvasView* ScreenshotCoordinator::canvasOf(OverlayPanel* panel) const {
  return panel ? panel->canvas() : nullptr;
}

ScreenshotCanvasModel* ScreenshotCoordinator::activeCanvas() const {
  ScreenshotCanvasView* canvas = canvasOf(activeWindow_);
  return canvas ? &canvas->model() : nullptr;
}

OverlayPanel* ScreenshotCoordinator::panelOf(const ScreenshotCanvasModel& canvas) const {
  for (OverlayPanel* panel : panels_) {
    if (ScreenshotCanvasView* view = canvasOf(panel); view && &view->model() == &canvas) return panel;
  }
  return nullptr;
}

std::vector<QRectF> ScreenshotCoordinator::currentFrames() const {
  std::vector<QRectF> frames;
  if (!services_.screens) return frames;
  for (const ScreenInfo& s : services_.screens()) frames.push_back(s.frame);
  return frames;
}

void ScreenshotCoordinator::screensChanged() {
  if (panels_.empty()) return;
  const std::vector<ScreenInfo> screens = services_.screens ? services_.screens() : std::vector<ScreenInfo>{};
  for (const auto& [panel, display] : panelDisplays_) {
    const bool kept = std::any_of(screens.begin(), screens.end(), [&](const ScreenInfo& s) {
      return s.frame == display.screen.frame && s.backingScaleFactor == display.screen.backingScaleFactor;
    });
    if (!kept) {
      pendingThen_.reset();
      return tearDown(false);
    }
  }
}

void ScreenshotCoordinator::failed(bool ownWindows, std::function<void()> retry) {
  if (services_.showCaptureFailure) services_.showCaptureFailure(ownWindows, std::move(retry));
}

void ScreenshotCoordinator::presentError(const PlatformError& error) {
  if (services_.presentError) services_.presentError(error);
}

void ScreenshotCoordinator::unavailable(const char* feature) {
  if (services_.notAvailable) services_.notAvailable(L10n::localized(QString::fromUtf8(feature)));
}

void ScreenshotCoordinator::retryNewSession(CaptureMode mode) {
  if (isCapturing_ || isCountingDown()) return;
  if (services_.closeRecordingSelection) services_.closeRecordingSelection();
  mode_ = mode;
  pendingThen_.reset();
  begin(mode, true);
}

}  // namespace pictavo
