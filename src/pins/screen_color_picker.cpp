#include "pins/screen_color_picker.h"

#include "foundation/theme/color_code.h"
#include "capture/engine/capture_platform.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/sound/alert_sound.h"
#include "platform/wayland/sway_ipc.h"

#include <QApplication>
#include <QColorSpace>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <memory>
#include <vector>

namespace pictavo::ScreenColorPicker {
namespace {

constexpr int loupePixels = 11;
constexpr int grabRetryDelay = 200;  // milliseconds
constexpr int loupeScale = 10;

class PickerWindow;

struct ActivePick {
  std::vector<QPointer<PickerWindow>> windows;
  Completion completion;
  // Tells a pick whose pictures are still being taken from the one that replaced it.
  std::uint64_t number = 0;
};

std::unique_ptr<ActivePick>& activePick() {
  static std::unique_ptr<ActivePick> pick;
  return pick;
}

void finish(std::optional<QColor> color);
void grabInput(std::uint64_t number, bool mayRetry);

// One screen's frozen picture, covering that screen above every window.
class PickerWindow : public QWidget {
 public:
  PickerWindow(QScreen* screen, QImage frozen, wayland::PointerHeard heard)
      : frozen_(std::move(frozen)), pointerHeard_(std::move(heard)) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    setObjectName(QStringLiteral("colorSampler.window"));
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setGeometry(screen->geometry());
  }
  // The pick is over: nothing is left to tell of the pointer.
  ~PickerWindow() override { *pointerHeard_ = true; }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Painted means mapped: the keyboard and the pointer can be grabbed from now on.
    if (!painted_) {
      painted_ = true;
      if (activePick() && activePick()->windows.front() == this)
        QTimer::singleShot(0, this, [number = activePick()->number] { grabInput(number, true); });
    }
    QPainter painter(this);
    painter.drawImage(rect(), frozen_);
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    if (!rect().contains(pointer)) return;
    const QPoint pixel = pixelAt(pointer);
    const int side = loupePixels * loupeScale;
    QRect loupe(pointer + QPoint(20, 20), QSize(side, side + 22));
    if (loupe.right() > width()) loupe.moveRight(pointer.x() - 20);
    if (loupe.bottom() > height()) loupe.moveBottom(pointer.y() - 20);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRect source(pixel - QPoint(loupePixels / 2, loupePixels / 2), QSize(loupePixels, loupePixels));
    painter.fillRect(loupe, QColor(0x20, 0x20, 0x20));
    painter.drawImage(QRect(loupe.topLeft(), QSize(side, side)), frozen_.copy(source));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(QRect(loupe.topLeft() + QPoint(loupePixels / 2 * loupeScale, loupePixels / 2 * loupeScale),
                           QSize(loupeScale, loupeScale)));
    if (auto color = colorAt(frozen_, pixel))
      painter.drawText(QRect(loupe.left(), loupe.top() + side, side, 22), Qt::AlignCenter, ColorCode::hexString(*color));
  }
  void mouseMoveEvent(QMouseEvent*) override {
    // Only a move tells that sway spoke: XWayland reports an enter on its own.
    *pointerHeard_ = true;
    update();
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return finish(std::nullopt);
    // One window holds the grab; the screen under the pointer answers.
    const QPoint global = event->globalPosition().toPoint();
    for (const QPointer<PickerWindow>& window : activePick()->windows)
      if (window && window->geometry().contains(global))
        return finish(colorAt(window->frozen_, window->pixelAt(window->mapFromGlobal(global))));
    finish(std::nullopt);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) finish(std::nullopt);
  }

 private:
  QPoint pixelAt(QPoint point) const {
    return {point.x() * frozen_.width() / std::max(1, width()), point.y() * frozen_.height() / std::max(1, height())};
  }
  QImage frozen_;
  bool painted_ = false;
  // Shared by the pick's windows: any of them hearing the pointer is enough.
  wayland::PointerHeard pointerHeard_;
};

// The picker ends on Escape and a click, which only reach it while it holds the keyboard and the pointer. The
// grab is asked of the window system and checked; one that another client holds (an open menu, a window
// manager's move) is asked once more a moment later, and if it is still refused the picker ends with a beep
// rather than show screens nothing can close. Only X11 answers a window's grab; elsewhere Qt's own is used.
void grabInput(std::uint64_t number, bool mayRetry) {
  ActivePick* pick = activePick().get();
  if (!pick || pick->number != number || pick->windows.empty() || !pick->windows.front()) return;
  QWidget* first = pick->windows.front();
  QWindow* handle = first->windowHandle();
  const bool checked = QGuiApplication::platformName() == QLatin1String("xcb") && handle;
  const bool keyboard = !checked || handle->setKeyboardGrabEnabled(true);
  const bool mouse = keyboard && (!checked || handle->setMouseGrabEnabled(true));
  if (keyboard && mouse) {
    // Qt's own grab on top sends every event to this window's view, whichever picker window it is over.
    first->grabKeyboard();
    first->grabMouse();
    return;
  }
  handle->setKeyboardGrabEnabled(false);
  handle->setMouseGrabEnabled(false);
  if (mayRetry) {
    QTimer::singleShot(grabRetryDelay, first, [number] { grabInput(number, false); });
    return;
  }
  platform::alertSound();
  finish(std::nullopt);
}

// One screen's picture as it is taken: by the display server off the interface thread, else by Qt on it.
struct ScreenShot {
  QPointer<QScreen> screen;
  QRect native;
  QImage picture;
};

// Main thread: the pictures are in; shows the frozen screens unless the pick ended or was replaced meanwhile.
void showFrozen(std::uint64_t number, std::vector<ScreenShot> shots) {
  ActivePick* pick = activePick().get();
  if (!pick || pick->number != number) return;
  const auto heard = std::make_shared<std::atomic<bool>>(false);
  for (ScreenShot& shot : shots) {
    if (!shot.screen) continue;
    if (shot.picture.isNull()) shot.picture = shot.screen->grabWindow(0).toImage();
    if (!shot.picture.colorSpace().isValid()) shot.picture.setColorSpace(QColorSpace::SRgb);
    pick->windows.emplace_back(new PickerWindow(shot.screen, std::move(shot.picture), heard));
  }
  for (const QPointer<PickerWindow>& window : pick->windows) {
    window->show();
    window->raise();
    window->activateWindow();
  }
  // On sway the windows know nothing of a resting pointer until told; once X knows, the loupe goes there.
  wayland::resendPointerPositionUntilHeard(heard, [number] {
    if (ActivePick* shown = activePick().get(); shown && shown->number == number)
      for (const QPointer<PickerWindow>& window : shown->windows)
        if (window) window->update();
  });
}

void finish(std::optional<QColor> color) {
  std::unique_ptr<ActivePick> pick = std::move(activePick());
  if (!pick) return;
  for (const QPointer<PickerWindow>& window : pick->windows) {
    if (!window) continue;
    // Grabs are always released, whatever ends the pick.
    window->releaseKeyboard();
    window->releaseMouse();
    if (QWindow* handle = window->windowHandle()) {
      handle->setKeyboardGrabEnabled(false);
      handle->setMouseGrabEnabled(false);
    }
    window->close();
    window->deleteLater();
  }
  if (pick->completion) pick->completion(color);
}

}  // namespace

std::optional<QColor> colorAt(const QImage& frozen, QPoint pixel) {
  if (!frozen.rect().contains(pixel)) return std::nullopt;
  QImage one = frozen.copy(QRect(pixel, QSize(1, 1)));
  if (one.colorSpace().isValid() && one.colorSpace() != QColorSpace(QColorSpace::SRgb))
    one.convertToColorSpace(QColorSpace::SRgb);
  QColor color = one.pixelColor(0, 0);
  color.setAlpha(255);
  return color;
}

bool isActive() { return activePick() != nullptr; }

void cancel() { finish(std::nullopt); }

void pick(Completion completion) {
  cancel();
  static std::uint64_t picks = 0;
  auto pick = std::make_unique<ActivePick>();
  pick->completion = std::move(completion);
  pick->number = ++picks;
  activePick() = std::move(pick);
  std::vector<ScreenShot> shots;
  for (QScreen* screen : QGuiApplication::screens())
    shots.push_back({screen, QRect(screen->geometry().topLeft(), screen->geometry().size() * screen->devicePixelRatio()), {}});
  // The session's own display server: X11 grabs under XWayland would see none of the Wayland desktop. Grabbing
  // every screen takes a while: off the interface thread.
  std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
  QThreadPool::globalInstance()->start([server, number = picks, shots = std::move(shots)]() mutable {
    for (ScreenShot& shot : shots)
      if (server)
        if (auto grabbed = server->grabScreen(shot.native, {}, false); grabbed && !grabbed->isNull())
          shot.picture = std::move(*grabbed);
    MainQueue::async([number, shots = std::move(shots)]() mutable { showFrozen(number, std::move(shots)); });
  });
}

}  // namespace pictavo::ScreenColorPicker
