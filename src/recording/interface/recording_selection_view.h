#pragma once

#include "annotate/resize_handle.h"
#include "capture/engine/recording/recording_models.h"
#include "foundation/actions/capture_mode.h"
#include "foundation/widgets/timing/main_timers.h"
#include "recording/session/recording_last_source.h"
#include "recording/session/recording_window_size.h"
#include "recording/interface/recording_setup_bar.h"

#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace pictavo {

class OverlayModeBar;
class RecordingSelectionFrame;
class RecordingSizeChip;
class RecordingStartBadge;

// The full-screen view in which the user chooses what to record: the whole screen, a window or a drawn
// area. It owns the mode bar, the setup bar, the selection frame, the start badge and two chips. Its own
// geometry is in points with the origin at the bottom-left and y up, like the targets it hands out; only
// its child views are placed in Qt's downward coordinates.
class RecordingSelectionView : public QWidget {
  Q_OBJECT

 public:
  enum class Handle { bottomLeft, bottom, bottomRight, right, topRight, top, topLeft, left };
  struct CreateDrag {
    QPointF start;
  };
  struct MoveDrag {
    QPointF start;
    QRectF selection;
  };
  struct ResizeDrag {
    Handle handle;
    QRectF selection;
  };
  using Drag = std::variant<CreateDrag, MoveDrag, ResizeDrag>;

  // `windows`: frames relative to the screen's bottom-left corner, frontmost first.
  RecordingSelectionView(const QRectF& screenFrame, std::uint32_t displayID, std::vector<DetectedWindow> windows,
                         const RecordingOptions& options, bool keystrokesAllowed, double backingScale,
                         const QRectF& visibleFrame, QWidget* parent = nullptr);

  std::function<void(const RecordingTarget&)> onStart;
  std::function<void()> onCancel;
  std::function<void(CaptureMode)> onSwitchMode;
  std::function<void()> onRecordSteps;
  std::function<void()> onAllowResizing;
  std::function<void()> onSelectionChange;

  std::optional<RecordingTarget> currentTarget() const;
  std::optional<RecordingLastSource> lastSource() const;
  void restore(const std::optional<RecordingLastSource>& source);
  // For a display server that lists no windows: no Window tile, and a view still waiting for a window
  // opens on the whole display instead.
  void leaveOutWindows();
  // The screenshot modes its mode bar leaves out.
  void leaveOutModes(const std::vector<CaptureMode>& modes);
  // Where no clicks can be recorded: no Record Steps in its mode bar.
  void leaveOutSteps();
  void start();
  void choose(RecordingSetupBar::Target target);
  RecordingSetupBar::Target target() const;

  const std::optional<QRectF>& selection() const { return selection_; }
  const QRectF& visibleFrame() const { return visibleFrame_; }
  const std::optional<DetectedWindow>& selectedWindow() const { return selectedWindow_; }
  const std::optional<DetectedWindow>& hovered() const { return hovered_; }
  bool isRestored() const { return isRestored_; }
  std::optional<Handle> handle(QPointF point) const;
  std::optional<DetectedWindow> window(QPointF point) const;
  // Asks the window manager for `size`; the outcome comes back later, as a new selection or a note.
  void resizeWindow(QSizeF size);
  void showNote(const QString& text);

  RecordingSetupBar* setupBar() const { return setupBar_; }
  OverlayModeBar* modeBar() const { return modeBar_; }
  RecordingSelectionFrame* frameView() const { return frameView_; }
  RecordingStartBadge* startBadge() const { return startBadge_; }
  RecordingSizeChip* sizeChip() const { return sizeChip_; }
  RecordingSizeChip* noteChip() const { return noteChip_; }
  // The pixel text of a rectangle at this screen's scale.
  QString pixelText(const QRectF& rect) const;
  // Model (y up) to view (y down) and back.
  QRectF toView(const QRectF& rect) const;
  QPointF toModel(const QPointF& viewPoint) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  QRectF bounds() const { return QRectF(0, 0, width(), height()); }
  void selectionDidChange();
  void recordScreen();
  void selectFullScreen();
  void select(const std::optional<DetectedWindow>& window, const QRectF& rect);
  void layoutBars();
  void refreshChrome();
  void showWindowSizes();
  void windowResized(QSizeF size, const RecordingWindowSize::Result& result);
  RecordingChoiceMenu* windowSizeMenu();
  void pointerMoved(QPointF p);
  bool isDragging() const { return isDragging_; }

  QRectF screenFrame_;
  std::uint32_t displayID_;
  double backingScale_;
  QRectF visibleFrame_;
  std::vector<DetectedWindow> windows_;
  OverlayModeBar* modeBar_;
  RecordingSetupBar* setupBar_;
  RecordingSelectionFrame* frameView_;
  RecordingStartBadge* startBadge_;
  RecordingSizeChip* sizeChip_;
  RecordingSizeChip* noteChip_;
  MainTimers::Handle noteWork_;
  std::optional<QRectF> selection_;
  std::optional<DetectedWindow> selectedWindow_;
  std::optional<DetectedWindow> hovered_;
  std::optional<Drag> drag_;
  std::optional<QPointF> mouseDownPoint_;
  bool isDragging_ = false;
  bool createdArea_ = false;
  bool isRestored_ = false;
  bool animatedIn_ = false;
};

}  // namespace pictavo
