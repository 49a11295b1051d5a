// Per screen: the panel and canvas, the frozen grab and its completion, the live overlay, and focus.
#include "capture/session/keyboard_grab.h"
#include "capture/session/overlay_panel.h"
#include "capture/session/screenshot_coordinator.h"
#include "capture/overlay/views/overlay_mode_bar.h"
#include "capture/session/view/screenshot_canvas_view.h"
#include "capture/store/step_timeline.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/display/desktop_coordinates.h"

#include <QPointer>

namespace pictavo {

struct ScreenshotCoordinator::PendingGrab {
  ScreenInfo screen;
  int session = 0;
  bool isPointerScreen = false;
  std::vector<DetectedWindow> windows;
  std::optional<CursorSnapshot> cursor;
  bool hadEarlyPanel = false;
  QPointer<OverlayPanel> panel;
};

QRect ScreenshotCoordinator::logicalFrame(const QRectF& frame) const {
  const std::vector<ScreenInfo> screens = services_.screens ? services_.screens() : std::vector<ScreenInfo>{};
  const double primaryHeight = screens.empty() ? frame.height() : screens.front().frame.height();
  return display::DesktopCoordinates::logicalRect(frame, primaryHeight).toAlignedRect();
}

OverlayPanel* ScreenshotCoordinator::makeOverlayPanel(const ScreenInfo& screen,
                                                      const std::vector<DetectedWindow>& windows,
                                                      std::optional<CursorSnapshot> cursor, bool isPointerScreen,
                                                      std::optional<QImage> image) {
  const auto mark = [isPointerScreen](const char* step) {
    if (isPointerScreen) CaptureLatency::mark(step);
  };
  OverlayPanel* panel = takeSpare(screen);
  if (panel) {
    mark("panel.spare");
  } else {
    panel = newPanel(screen, compositor_);
    mark("panel.new");
  }
  const bool waits = !image;
  auto* canvas = new ScreenshotCanvasView(image.value_or(QImage()), windows, mode_, settings_, screen.frame.size());
  mark("canvas.made");
  canvas->attachSpokenLabels(services_.spokenLabels);
  ScreenshotCanvasModel& model = canvas->model();
  model.setInsertsImage(bool(insertion_));
  if (waits) {
    model.awaitScreenImage(screen.backingScaleFactor);
    // Neither hides what is below nor takes the keyboard before it has pixels.
    panel->setOpaque(false);
    panel->setAllowsKey(false);
  }
  model.setCursorSnapshot(std::move(cursor));
  canvas->onPointerPlaceLearned = [this, alive = std::weak_ptr<int>(lifetime_), session = session_] {
    if (alive.lock() && session == session_) pointerPlaceLearned();
  };
  model.setDelegate(this);
  if (OverlayModeBar* modeBar = canvas->modeBar()) {
    if (services_.unavailableModes) {
      const std::vector<CaptureMode> unavailable = services_.unavailableModes();
      modeBar->leaveOut(unavailable);
      model.setPicksWindows(std::find(unavailable.begin(), unavailable.end(), CaptureMode::window) == unavailable.end());
    }
    if (services_.recordsSteps && !services_.recordsSteps()) modeBar->leaveOutSteps();
    modeBar->onRecordScreen = [this, alive = std::weak_ptr<int>(lifetime_)] {
      if (alive.lock()) switchToRecording();
    };
  }
  model.setScreenOrigin(screen.frame.topLeft());
  panel->setCanvas(canvas);
  mark("canvas.set");
  panels_.push_back(panel);
  panelDisplays_[panel] = {screen};
  if (isPointerScreen || !activeWindow_) {
    activeWindow_ = panel;
    overlayScreen_ = screen;
  }
  if (!screenObserver_ && services_.watchScreenChanges) {
    std::weak_ptr<int> alive = lifetime_;
    screenObserver_ = services_.watchScreenChanges([this, alive] {
      if (alive.lock()) screensChanged();
    });
  }
  std::weak_ptr<int> escapeAlive = lifetime_;
  panel->setOnEscape([this, escapeAlive, panel] {
    if (escapeAlive.lock() && std::find(panels_.begin(), panels_.end(), panel) != panels_.end()) canvasDidCancel();
  });
  // Unmapped meanwhile, it lost the keyboard's grab with it.
  panel->setOnPutBack([this, escapeAlive, panel] {
    if (!escapeAlive.lock() || std::find(panels_.begin(), panels_.end(), panel) == panels_.end()) return;
    if (keyboard_ && panel == activeWindow_) keyboard_->release();
    showPanel(panel);
  });
  if (isPointerScreen) {
    panel->setOnExposed([panel] {
      CaptureLatency::mark("onscreen");
      panel->setOnExposed({});
    });
  }
  showPanel(panel);
  mark("ordered");
  canvas->animateChromeIn();
  canvas->setCursor(mode_ == CaptureMode::window ? Qt::PointingHandCursor : Qt::CrossCursor);
  return panel;
}

void ScreenshotCoordinator::showPanel(OverlayPanel* panel) {
  // Without a compositor a see-through window shows garbage: it waits for its picture.
  if (!panel->isOpaque() && !compositor_) return;
  if (panel->allowsKey() && panel == activeWindow_) {
    panel->makeKeyAndOrderFront();
    if (!keyboard_) return;
    keyboard_->acquire(static_cast<std::uint32_t>(panel->winId()),
                       [this, alive = std::weak_ptr<int>(lifetime_), session = session_] {
                         if (alive.lock() && session == session_) keyboardRefused();
                       });
  } else {
    panel->orderFrontRegardless();
  }
}

void ScreenshotCoordinator::keyboardRefused() {
  if (!isCapturing_) return;
  const CaptureMode mode = mode_;
  tearDown(false);
  pendingThen_.reset();
  failed(false, [this, mode] { retryNewSession(mode); });
}

void ScreenshotCoordinator::requestFrozenScreen(const ScreenInfo& screen, bool isPointerScreen,
                                                std::optional<QPointF> pointer, bool earlyOverlay) {
  auto pending = std::make_shared<PendingGrab>();
  pending->screen = screen;
  pending->session = session_;
  pending->isPointerScreen = isPointerScreen;
  std::weak_ptr<int> alive = lifetime_;
  if (services_.grabScreen) {
    services_.grabScreen(screen, false, [this, alive, pending](ScreenCaptureManager::ScreenResult result) {
      if (alive.lock()) grabCompleted(pending, std::move(result));
    });
  }
  if (isPointerScreen) {
    CaptureLatency::mark("grab.asked");
    if (pointer && services_.cursorSnapshot) pending->cursor = services_.cursorSnapshot(screen, *pointer);
  }
  if (services_.visibleWindows) pending->windows = services_.visibleWindows(screen);
  if (isPointerScreen) CaptureLatency::mark("windows");
  if (earlyOverlay) {
    pending->hadEarlyPanel = true;
    pending->panel = makeOverlayPanel(screen, pending->windows, pending->cursor, isPointerScreen, std::nullopt);
  }
}

void ScreenshotCoordinator::grabCompleted(const std::shared_ptr<PendingGrab>& pending,
                                          ScreenCaptureManager::ScreenResult result) {
  if (pending->isPointerScreen) CaptureLatency::mark("grab.main");
  if (session_ != pending->session || !isCapturing_) return;
  OverlayPanel* early = pending->panel.data();
  if (early && std::find(panels_.begin(), panels_.end(), early) == panels_.end()) early = nullptr;
  // A panel dropped meanwhile: nothing is left to fill.
  if (pending->hadEarlyPanel && !early) return;

  bool screenMatches = false;
  if (result && services_.screens) {
    for (const ScreenInfo& s : services_.screens()) {
      if (s.frame == pending->screen.frame && s.backingScaleFactor == pending->screen.backingScaleFactor) {
        screenMatches = true;
      }
    }
  }
  if (result && screenMatches) {
    if (early) {
      ScreenshotCanvasView* canvas = canvasOf(early);
      if (!canvas) return;
      early->setOpaque(true);
      canvas->model().provideScreenImage(*result);
      canvas->update();
      early->setAllowsKey(true);
      if (early == activeWindow_ || !early->isVisible()) showPanel(early);
      if (pending->isPointerScreen) CaptureLatency::overlayUsable();
    } else {
      makeOverlayPanel(pending->screen, pending->windows, pending->cursor, pending->isPointerScreen, *result);
      if (pending->isPointerScreen) CaptureLatency::overlayUsable();
    }
    return;
  }

  const bool inUse = early && (early == activeWindow_ || (canvasOf(early) && !canvasOf(early)->model().isIdle()));
  const bool matters = pending->isPointerScreen || inUse;
  const bool ownWindows = !result && result.error() == ScreenCaptureFailure::ownWindowsOnScreen;
  const CaptureMode mode = mode_;
  switch (failureResponse(matters, early != nullptr, !result)) {
    case FailureResponse::dropDisplay:
      if (early) dropDisplay(early);
      return;
    case FailureResponse::retryWithoutEarlyOverlay:
      tearDown(true);
      begin(mode, false);
      return;
    case FailureResponse::giveUp:
      tearDown(false);
      pendingThen_.reset();
      failed(ownWindows, [this, mode] { retryNewSession(mode); });
      return;
  }
}

void ScreenshotCoordinator::pointerPlaceLearned() {
  const std::optional<QPointF> was = std::exchange(cursorTakenAt_, std::nullopt);
  const std::optional<QPointF> now = services_.pointerLocation ? services_.pointerLocation() : std::nullopt;
  if (!was || !now || *now == *was) return;
  OverlayPanel* holder = nullptr;
  OverlayPanel* under = nullptr;
  for (OverlayPanel* panel : panels_) {
    const ScreenshotCanvasView* canvas = canvasOf(panel);
    if (!canvas) continue;
    if (canvas->model().cursorSnapshot()) holder = panel;
    if (panelDisplays_[panel].screen.frame.contains(*now)) under = panel;
  }
  if (!holder) return;
  if (!under) under = holder;
  // The arrow's own picture stays: over the overlay the window system would give the overlay's cross.
  CursorSnapshot moved = *canvasOf(holder)->model().cursorSnapshot();
  moved.frame.translate(*now - *was + panelDisplays_[holder].screen.frame.topLeft() -
                        panelDisplays_[under].screen.frame.topLeft());
  canvasOf(holder)->model().setCursorSnapshot(std::nullopt);
  canvasOf(under)->model().setCursorSnapshot(std::move(moved));
}

void ScreenshotCoordinator::dropDisplay(OverlayPanel* panel) {
  const auto it = std::find(panels_.begin(), panels_.end(), panel);
  if (it == panels_.end()) return;
  panels_.erase(it);
  panelDisplays_.erase(panel);
  if (ScreenshotCanvasView* canvas = canvasOf(panel)) canvas->model().setDelegate(nullptr);
  panel->removeEdgeMonitors();
  panel->orderOut();
  panel->removeCanvas();
  recyclePanel(panel);
  if (activeWindow_ == panel) {
    activeWindow_ = panels_.empty() ? nullptr : panels_.front();
    overlayScreen_ = activeWindow_ ? std::optional(panelDisplays_[activeWindow_].screen) : std::nullopt;
    if (activeWindow_ && activeWindow_->allowsKey()) makeActive(activeWindow_);
  }
  if (panels_.empty()) tearDown(false);
}

void ScreenshotCoordinator::openLiveOverlay(const ScreenInfo& screen, bool isPointerScreen,
                                            std::optional<QPointF> pointer) {
  std::optional<CursorSnapshot> cursor;
  if (isPointerScreen && pointer && services_.cursorSnapshot) cursor = services_.cursorSnapshot(screen, *pointer);
  const std::vector<DetectedWindow> windows =
      services_.visibleWindows ? services_.visibleWindows(screen) : std::vector<DetectedWindow>{};
  OverlayPanel* panel = makeOverlayPanel(screen, windows, std::move(cursor), isPointerScreen, std::nullopt);
  if (ScreenshotCanvasView* canvas = canvasOf(panel)) canvas->model().setLive(true);
  panel->setAllowsKey(true);
  // A live overlay without a compositor cannot be see-through: it shows at once and takes its picture now.
  if (!compositor_) {
    if (ScreenshotCanvasView* canvas = canvasOf(panel)) canvasNeedsLiveImage(canvas->model(), false);
    return;
  }
  if (panel == activeWindow_) makeActive(panel);
  if (isPointerScreen) CaptureLatency::overlayUsable();
}

void ScreenshotCoordinator::makeActive(OverlayPanel* panel) {
  if (std::find(panels_.begin(), panels_.end(), panel) == panels_.end()) return;
  activeWindow_ = panel;
  overlayScreen_ = panelDisplays_[panel].screen;
  if (panel->allowsKey()) showPanel(panel);
}

bool ScreenshotCoordinator::canvasShouldBecomeActive(ScreenshotCanvasModel& canvas) {
  ScreenshotCanvasModel* active = activeCanvas();
  if (!active || active == &canvas) return true;
  if (!active->isUntouched()) return false;
  active->resetHover();
  makeActive(panelOf(canvas));
  return true;
}

void ScreenshotCoordinator::canvasPointerDidEnter(ScreenshotCanvasModel& canvas) {
  ScreenshotCanvasModel* active = activeCanvas();
  if (active && active != &canvas) {
    if (!active->isIdle()) return;
    active->resetHover();
    makeActive(panelOf(canvas));
    return;
  }
  OverlayPanel* panel = panelOf(canvas);
  if (panel && panel->isVisible() && panel->allowsKey() && !panel->isKey()) showPanel(panel);
}

void ScreenshotCoordinator::canvasDidChangeMode(ScreenshotCanvasModel& canvas, CaptureMode mode) {
  mode_ = mode;
  if (mode == CaptureMode::text && services_.primeTextRecognition) services_.primeTextRecognition();
  for (OverlayPanel* panel : panels_) {
    ScreenshotCanvasView* view = canvasOf(panel);
    if (view && &view->model() != &canvas) view->model().adoptMode(mode);
  }
}

void ScreenshotCoordinator::canvasNeedsLiveImage(ScreenshotCanvasModel& canvas, bool hidingOverlay) {
  OverlayPanel* panel = panelOf(canvas);
  if (!panel) return;
  if (liveCaptureSession_ && *liveCaptureSession_ == session_) return;
  std::optional<ScreenInfo> screen = panelDisplays_[panel].screen;
  if (!screen) screen = overlayScreen_;
  if (!screen) return;
  liveCaptureSession_ = session_;
  if (hidingOverlay) {
    for (OverlayPanel* each : panels_) each->orderOut();
  }
  const int session = session_;
  std::weak_ptr<int> alive = lifetime_;
  QPointer<OverlayPanel> target = panel;
  auto grab = [this, alive, session, target, screen = *screen, hidingOverlay] {
    if (!alive.lock() || session != session_ || !services_.grabScreen) return;
    services_.grabScreen(screen, false, [this, alive, session, target, screen,
                                         hidingOverlay](ScreenCaptureManager::ScreenResult result) {
      if (!alive.lock() || session != session_ || !isCapturing_) return;
      liveCaptureSession_.reset();
      if (!result) {
        const CaptureMode mode = mode_;
        tearDown(false);
        pendingThen_.reset();
        failed(result.error() == ScreenCaptureFailure::ownWindowsOnScreen, [this, mode] { retryNewSession(mode); });
        return;
      }
      OverlayPanel* panel = target.data();
      if (!panel || std::find(panels_.begin(), panels_.end(), panel) == panels_.end()) return;
      panel->setOpaque(true);
      if (ScreenshotCanvasView* canvas = canvasOf(panel)) {
        canvas->model().provideScreenImage(*result);
        canvas->update();
      }
      if (hidingOverlay || !panel->isVisible()) {
        for (OverlayPanel* each : panels_) {
          if (each != panel) each->orderFrontRegardless();
        }
      }
      makeActive(panel);
      if (panel == activeWindow_) CaptureLatency::overlayUsable();
    });
  };
  if (hidingOverlay) {
    MainTimers::shared().schedule(liveGrabPause, std::move(grab));
  } else {
    MainQueue::async(std::move(grab));
  }
}

}  // namespace pictavo
