// The panel pool: full-size spares for two minutes after a session, then one dormant 1 × 1 panel per
// screen; and the warm-up after launch that fills it.
#include "capture/overlay/toolbar/overlay_toolbar_view.h"
#include "capture/session/overlay_panel.h"
#include "capture/session/screenshot_coordinator.h"
#include "capture/session/view/screenshot_canvas_view.h"

#include <QApplication>
#include <QPixmap>

namespace pictavo {
namespace {

constexpr QSizeF rehearsalSize{1200, 800};

}  // namespace

OverlayPanel* ScreenshotCoordinator::newPanel(const ScreenInfo& screen, bool seeThrough) {
  auto* panel = new OverlayPanel(logicalFrame(screen.frame), screen.frame, seeThrough);
  if (services_.drawDirectly) services_.drawDirectly(static_cast<std::uint32_t>(panel->winId()));
  return panel;
}

OverlayPanel* ScreenshotCoordinator::takeSpare(const ScreenInfo& screen) {
  // A compositing manager started or stopped since a panel was made: its visual no longer fits.
  const auto unfit = [this](OverlayPanel* panel) {
    if (panel->seeThrough() == compositor_) return false;
    panel->closePanel();
    return true;
  };
  std::erase_if(spares_, unfit);
  std::erase_if(dormant_, [&](const Dormant& d) { return unfit(d.panel); });
  auto spare = std::find_if(spares_.begin(), spares_.end(),
                            [&](OverlayPanel* panel) { return panel->modelFrame() == screen.frame; });
  if (spare == spares_.end()) {
    const auto entry = std::find_if(dormant_.begin(), dormant_.end(),
                                    [&](const Dormant& d) { return d.frame == screen.frame; });
    if (entry == dormant_.end()) return nullptr;
    OverlayPanel* panel = entry->panel;
    dormant_.erase(entry);
    panel->setFrames(logicalFrame(screen.frame), screen.frame);
    spares_.push_back(panel);
    spare = spares_.end() - 1;
  }
  OverlayPanel* chosen = *spare;
  spares_.erase(spare);
  chosen->setAllowsKey(true);
  chosen->setOpaque(true);
  return chosen;
}

void ScreenshotCoordinator::recyclePanel(OverlayPanel* panel) {
  if (std::find(spares_.begin(), spares_.end(), panel) == spares_.end()) spares_.push_back(panel);
  spareTimer_.cancel();
  std::weak_ptr<int> alive = lifetime_;
  spareTimer_ = MainTimers::shared().schedule(std::chrono::duration_cast<std::chrono::milliseconds>(spareLifetime),
                                              [this, alive] {
                                                if (alive.lock()) expireSpares();
                                              });
}

void ScreenshotCoordinator::retirePanel(OverlayPanel* panel) {
  std::erase(retiring_, panel);
  panel->removeEdgeMonitors();
  panel->orderOut();
  panel->setAlpha(1);
  panel->setIgnoresMouseEvents(false);
  panel->removeCanvas();
  recyclePanel(panel);
}

void ScreenshotCoordinator::expireSpares() {
  spareTimer_ = {};
  const std::vector<QRectF> frames = currentFrames();
  const auto isCurrent = [&](const QRectF& frame) { return std::find(frames.begin(), frames.end(), frame) != frames.end(); };
  for (OverlayPanel* spare : spares_) {
    const QRectF frame = spare->modelFrame();
    const bool taken = std::any_of(dormant_.begin(), dormant_.end(), [&](const Dormant& d) { return d.frame == frame; });
    if (isCurrent(frame) && !taken) {
      dormant_.push_back({spare, frame});
      spare->shrink();
    } else {
      spare->closePanel();
    }
  }
  spares_.clear();
  std::erase_if(dormant_, [&](const Dormant& d) {
    if (isCurrent(d.frame)) return false;
    d.panel->closePanel();
    return true;
  });
}

void ScreenshotCoordinator::warmUp() {
  // A session opened before the warm-up has paid its first-time costs already, and its panels go to the pool when
  // it ends; drawing a throw-away canvas now would only stall the user's selection. A frozen session has no panel
  // while its picture is on its way.
  // A recording selection opened in the first moments after launch is the user's: the warm-up leaves it open.
  if (isCapturing_ || isActive()) return;
  // The steps come a moment apart: under a busy X server each waits on round trips for tens of milliseconds, and
  // the interface answers what came meanwhile before the next. A session opened in between ends the warm-up.
  const std::vector<ScreenInfo> screens = services_.screens ? services_.screens() : std::vector<ScreenInfo>{};
  auto steps = std::make_shared<std::vector<std::function<void()>>>();
  steps->push_back([this] {
    if (services_.scrollingActive) services_.scrollingActive();
  });
  steps->push_back([this, screens] {
    if (!screens.empty() && services_.visibleWindows) services_.visibleWindows(screens.front());
  });
  // Draws a throw-away canvas once, so the first session pays no first-paint costs.
  steps->push_back([this] {
    {
      ScreenshotCanvasView canvas(QImage(), {}, CaptureMode::area, settings_, rehearsalSize);
      canvas.model().awaitScreenImage(1);
      QPixmap cached(canvas.size());
      cached.fill(Qt::transparent);
      canvas.render(&cached);
    }
    OverlayToolbarView::prewarm();
    rehearsePointerLater(session_);
  });
  steps->push_back([this, screens] {
    const bool seeThrough = services_.hasCompositor && services_.hasCompositor();
    for (const ScreenInfo& screen : screens) {
      const bool pooled =
          std::any_of(dormant_.begin(), dormant_.end(), [&](const Dormant& d) { return d.frame == screen.frame; }) ||
          std::any_of(spares_.begin(), spares_.end(), [&](OverlayPanel* p) { return p->modelFrame() == screen.frame; });
      if (pooled) continue;
      // The native window is made now; mapping waits for a session.
      OverlayPanel* panel = newPanel(screen, seeThrough);
      panel->shrink();
      dormant_.push_back({panel, screen.frame});
    }
  });
  warmUpStep(std::move(steps), 0, session_);
}

void ScreenshotCoordinator::warmUpStep(std::shared_ptr<const std::vector<std::function<void()>>> steps, std::size_t next,
                                       int session) {
  if (session != session_ || isCapturing_ || isActive()) return;
  (*steps)[next]();
  if (++next == steps->size()) return;
  std::weak_ptr<int> alive = lifetime_;
  MainTimers::shared().schedule(warmUpStepGap, [this, alive, steps = std::move(steps), next, session] {
    if (alive.lock()) warmUpStep(steps, next, session);
  });
}

void ScreenshotCoordinator::rehearsePointerLater(int session) {
  std::weak_ptr<int> alive = lifetime_;
  MainTimers::shared().schedule(std::chrono::milliseconds(300), [this, alive, session] {
    // A session since the warm-up has paid the costs itself. Shown as a session ends, the window would move
    // sway's keyboard, which sets sway's clipboard into X again over the copy just made.
    if (!alive.lock() || session != session_ || isCapturing_ || !panels_.empty()) return;
    // Showing a window closes an open menu (the tray menu, just after login): wait until it is closed.
    if (QApplication::activePopupWidget()) {
      rehearsePointerLater(session);
      return;
    }
    // Drives the pointer handling once; the canvas has no delegate, so its selection goes nowhere.
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    window.setAttribute(Qt::WA_TransparentForMouseEvents);
    window.setGeometry(QRect(QPoint(-30000, -30000), rehearsalSize.toSize()));
    auto* canvas = new ScreenshotCanvasView(QImage(), {}, CaptureMode::area, settings_, rehearsalSize, &window);
    canvas->model().awaitScreenImage(1);
    window.show();
    ScreenshotCanvasModel& model = canvas->model();
    model.mouseDown({QPointF(300, 200)});
    canvas->repaint();
    model.mouseDragged({QPointF(600, 400)});
    canvas->repaint();
    model.mouseDragged({QPointF(900, 600)});
    canvas->repaint();
    model.mouseUp({QPointF(900, 600)});
    canvas->repaint();
    window.hide();
    OverlayToolbarView::prewarm();
  });
}

}  // namespace pictavo
