#include "recording/interface/recording_selection_overlay.h"

#include "capture/engine/recording/recording_latency.h"
#include "capture/engine/capture_platform.h"
#include "capture/engine/screen_capture_manager.h"
#include "capture/engine/screen_info.h"
#include "capture/session/keyboard_grab.h"
#include "capture/session/overlay_panel.h"
#include "capture/session/session_services.h"
#include "capture/session/session_x11.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/display/display_server.h"
#include "recording/interface/recording_selection_view.h"

#include <QPainter>
#include <QTimer>

namespace pictavo {

namespace {

// The screen's picture under the overlay, so its dimming reads without a compositing manager.
class RecordingStillBackdrop : public QWidget {
 public:
  explicit RecordingStillBackdrop(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
  void setStill(QImage still) {
    still_ = std::move(still);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (still_.isNull()) painter.fillRect(rect(), Qt::black);
    else painter.drawImage(rect(), still_);
  }

 private:
  QImage still_;
};

std::optional<ScreenInfo> screenForSelection(const std::function<std::optional<QPointF>()>& pointerLocation) {
  const auto screens = ScreenInfo::all();
  if (screens.empty()) return std::nullopt;
  if (const auto pointer = pointerLocation ? pointerLocation() : std::nullopt) {
    for (const auto& screen : screens)
      if (screen.frame.contains(*pointer)) return screen;
  }
  return screens.front();
}

}  // namespace

RecordingSelectionOverlay& RecordingSelectionOverlay::shared() {
  static RecordingSelectionOverlay overlay(&KeyboardGrab::shared());
  return overlay;
}

RecordingSelectionOverlay::RecordingSelectionOverlay(KeyboardGrab* keyboard)
    : pointerLocation(SessionX11::pointerLocation), keyboard_(keyboard) {}

RecordingSelectionOverlay::~RecordingSelectionOverlay() {
  close();
  delete pointerWatch_;
}

bool RecordingSelectionOverlay::isOpen() const { return panel_ != nullptr; }
RecordingSelectionView* RecordingSelectionOverlay::view() const { return view_; }
OverlayPanel* RecordingSelectionOverlay::panel() const { return panel_; }

void RecordingSelectionOverlay::begin(const Setup& setup, std::optional<QImage> still) {
  close();
  const auto screen = screenForSelection(pointerLocation);
  if (!screen) return;
  setup_ = setup;
  open(*screen, std::move(still));
}

void RecordingSelectionOverlay::open(const ScreenInfo& on, std::optional<QImage> still) {
  const Setup& setup = setup_;
  const std::optional<ScreenInfo> screen = on;
  screen_ = on;
  const auto screens = ScreenInfo::all();
  const double primaryHeight = screens.empty() ? screen->frame.height() : screens.front().frame.height();
  const QRect logical = QRectF(screen->frame.x(), primaryHeight - screen->frame.bottom(), screen->frame.width(),
                               screen->frame.height())
                            .toAlignedRect();
  std::vector<DetectedWindow> windows;
  for (auto& w : ScreenCaptureManager::shared().visibleWindows(*screen))
    if (w.windowID != 0) windows.push_back(std::move(w));
  auto* panel = new OverlayPanel(logical, screen->frame);
  panel->setAttribute(Qt::WA_DeleteOnClose);
  panel->setOpaque(true);
  auto* backdrop = new RecordingStillBackdrop(panel);
  backdrop->setGeometry(panel->rect());
  const bool compositor = SessionX11::hasCompositor();
  auto* view = new RecordingSelectionView(screen->frame, screen->displayNumber.value_or(0), std::move(windows),
                                          setup.options, setup.keystrokesAllowed, screen->backingScaleFactor,
                                          screen->frame, panel);
  view->setGeometry(panel->rect());
  panel_ = panel;
  view_ = view;
  session_ = std::make_shared<int>(0);
  std::weak_ptr<int> alive = session_;
  if (still) {
    backdrop->setStill(*still);
  } else if (!compositor) {
    QPointer<RecordingStillBackdrop> target(backdrop);
    // Where the display server can leave the selection out, a backdrop is not worth taking the selection (and its
    // keyboard) off the screen when that fails; where it cannot, setting it aside is the only way.
    const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
    const bool setsAside = server && !server->capabilities().leavesWindowsOut;
    ScreenCaptureManager::shared().captureScreenImage(*screen, false, setsAside, [target](std::optional<ScreenCaptureManager::ScreenImage> image) {
      if (target && image) target->setStill(image->image);
    });
  } else {
    panel->setOpaque(false);
    backdrop->hide();
  }
  view->restore(setup.lastSource);
  // The mode bar offers only the screenshot modes this desktop can do.
  if (const auto& unavailable = SessionServices::shared().unavailableModes) view->leaveOutModes(unavailable());
  if (const auto& steps = SessionServices::shared().recordsSteps; steps && !steps()) view->leaveOutSteps();
  if (const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
      server && !server->capabilities().windowList)
    view->leaveOutWindows();
  view->setupBar()->onChange = [this, alive](const RecordingOptions& options) {
    if (!alive.lock()) return;
    setup_.options = options;
    if (onChange) onChange(options);
  };
  view->onStart = [this, alive](const RecordingTarget& target) {
    if (!alive.lock()) return;
    // The overlay and its still picture go before anything is recorded.
    close();
    if (onStart) onStart(target);
  };
  view->onCancel = [this, alive] {
    if (!alive.lock()) return;
    close();
    if (onCancel) onCancel();
  };
  panel->setOnEscape([this, alive] {
    if (!alive.lock()) return;
    close();
    if (onCancel) onCancel();
  });
  view->show();
  panel->makeKeyAndOrderFront();
  view->setFocus(Qt::OtherFocusReason);
  if (keyboard_) keyboard_->acquire(std::uint32_t(panel->winId()));
  if (const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer()) {
    // The server tells on a thread of its own; the selection answers on the interface thread.
    screenWatch_ = server->watchScreenChanges([this, alive] {
      MainQueue::async([this, alive] {
        if (alive.lock()) screensChanged();
      });
    });
  }
  if (!pointerWatch_) {
    pointerWatch_ = new QTimer;
    pointerWatch_->setInterval(100);
    QObject::connect(pointerWatch_, &QTimer::timeout, [this] { followPointer(); });
  }
  pointerWatch_->start();
  RecordingLatency::end(RecordingLatency::Run::start, "selection");
}

void RecordingSelectionOverlay::screensChanged() {
  if (!screen_) return;
  for (const ScreenInfo& screen : ScreenInfo::all())
    if (screen.frame == screen_->frame && screen.backingScaleFactor == screen_->backingScaleFactor) return;
  // Its screen is gone or drawn at another scale: the selection ends as if left.
  close();
  if (onCancel) onCancel();
}

void RecordingSelectionOverlay::followPointer() {
  if (!view_ || !screen_ || view_->setupBar()->target() != RecordingSetupBar::Target::fullScreen) return;
  const std::optional<QPointF> pointer = pointerLocation ? pointerLocation() : std::nullopt;
  if (!pointer || screen_->frame.contains(*pointer)) return;
  for (const ScreenInfo& screen : ScreenInfo::all()) {
    if (!screen.frame.contains(*pointer) || screen.frame == screen_->frame) continue;
    setup_.lastSource.reset();
    const ScreenInfo target = screen;
    close();
    open(target, std::nullopt);
    if (view_) view_->choose(RecordingSetupBar::Target::fullScreen);
    return;
  }
}

void RecordingSelectionOverlay::close() {
  session_.reset();
  screenWatch_.reset();
  screen_.reset();
  if (pointerWatch_) pointerWatch_->stop();
  if (keyboard_) keyboard_->release();
  if (view_) view_->setupBar()->dismissMenus();
  if (panel_) {
    panel_->orderOut();
    panel_->deleteLater();
  }
  panel_ = nullptr;
  view_ = nullptr;
}

}  // namespace pictavo
