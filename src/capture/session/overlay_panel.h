#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pictavo {

class ScreenshotCanvasView;

// The borderless, unmanaged top-level that covers one monitor during a screenshot session and hosts that
// monitor's canvas. It clamps the pointer positions its canvas sees to its own area, and while it is shown
// keeps the pointer off the monitor's top row unless another monitor lies above.
class OverlayPanel : public QWidget {
 public:
  // Global model points (y up): where the pointer is, and moving it.
  struct Pointer {
    std::function<std::optional<QPointF>()> location;
    std::function<void(QPointF)> warp;
    std::function<bool()> buttonsDown;
  };

  // `frame` in Qt's logical coordinates; `modelFrame` the same monitor in model points. Only a see-through
  // panel's visual carries alpha: that needs a compositing manager, and without one the X server composes a
  // window with alpha itself, into a screen-sized pixmap it makes anew each time the panel shows.
  OverlayPanel(const QRect& frame, const QRectF& modelFrame, bool seeThrough = true);
  ~OverlayPanel() override;

  bool allowsKey() const { return allowsKey_; }
  void setAllowsKey(bool value) { allowsKey_ = value; }
  bool seeThrough() const { return seeThrough_; }
  // A translucent panel shows what lies below until its canvas has pixels.
  void setOpaque(bool opaque);
  bool isOpaque() const { return opaque_; }
  void setIgnoresMouseEvents(bool ignores);
  bool ignoresMouseEvents() const;
  // 0 hides the panel at once (unmapped where there is no compositor), 1 shows it again.
  void setAlpha(double alpha);
  double alpha() const { return alpha_; }

  const QRectF& modelFrame() const { return modelFrame_; }
  void setFrames(const QRect& frame, const QRectF& modelFrame);
  // Shrinks to one point at the frame's origin (a dormant pool panel).
  void shrink();

  // The canvas fills the panel; the panel owns it until it is taken away.
  void setCanvas(ScreenshotCanvasView* canvas);
  ScreenshotCanvasView* canvas() const { return canvas_; }
  void removeCanvas();

  // Shown and given the keyboard; shown without activation; hidden; closed for good.
  void makeKeyAndOrderFront();
  void orderFrontRegardless();
  void orderOut();
  void closePanel();
  bool isKey() const;

  void installEdgeMonitors();
  void removeEdgeMonitors();
  bool hasEdgeMonitors() const { return edgeMonitored_; }
  // The guard run on every pointer move while installed.
  void guardTopEdge();

  // Called once, the first time the panel is exposed after it was ordered front.
  void setOnExposed(std::function<void()> callback) { onExposed_ = std::move(callback); }
  // Escape that the canvas left unanswered: the way out that never depends on the canvas's state.
  void setOnEscape(std::function<void()> callback) { onEscape_ = std::move(callback); }
  // Runs when another capture took the shown panel off the screen and has put it back.
  void setOnPutBack(std::function<void()> callback) { onPutBack_ = std::move(callback); }

  static Pointer& pointer();
  // Frames of the monitors other than this one, model points; the default reads the current screens.
  static std::function<std::vector<QRectF>()>& screenFrames();

  // A position inside a `size` area kept within [0, size − 0.5] each way; none when nothing changed or the
  // area is not larger than one point.
  static std::optional<QPointF> clampedLocation(QPointF location, QSizeF size);
  // Where the top-edge guard puts a pointer at `location` (global model points) on a monitor at `frame`,
  // with the other monitors at `others`; none when it stays.
  static std::optional<QPointF> topEdgeCorrection(QPointF location, const QRectF& frame,
                                                  const std::vector<QRectF>& others);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool clampMouse(QObject* target, QEvent* event);
  void askForThePointer();

  QRectF modelFrame_;
  ScreenshotCanvasView* canvas_ = nullptr;
  bool allowsKey_ = true;
  bool seeThrough_ = true;
  bool opaque_ = true;
  double alpha_ = 1;
  bool edgeMonitored_ = false;
  bool exposedOnce_ = false;
  // Set once the compositor was asked for the pointer since the panel was last shown; true once it told.
  std::shared_ptr<std::atomic<bool>> pointerHeard_;
  bool resending_ = false;
  std::function<void()> onExposed_;
  std::function<void()> onEscape_;
  std::function<void()> onPutBack_;
};

}  // namespace pictavo
