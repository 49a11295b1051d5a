#pragma once

#include "capture/overlay/hud/rec_hud_surface.h"
#include "capture/scrolling/scroll_stitcher.h"
#include "foundation/widgets/surfaces/hud_panel.h"

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;

namespace pictavo {

struct ScreenInfo;

// The scrolling capture's heads-up panel: key presses go to `onKey` first unless a text field has focus,
// so typing an overlap is never taken for a command.
class ScrollHUDPanel : public HUDPanel {
 public:
  ScrollHUDPanel(QSize size, int level) : HUDPanel(size, level) {}
  std::function<bool(QKeyEvent*)> onKey;
  // The keys the panel takes before any shortcut: Return, Enter, Space and Escape.
  static bool answers(const QKeyEvent& key);

 protected:
  bool event(QEvent* event) override;
};

// The panel's content: a raised dark surface that keeps the keyboard focus.
class ScrollHUDRootView : public RecHUDSurface {
 public:
  explicit ScrollHUDRootView(QWidget* parent = nullptr);
};

// "Manual", "Auto-scrolling", "Needs attention"…: a dot and a text on a rounded chip.
class ScrollStatusChip : public QWidget {
 public:
  enum class Kind { neutral, active, warning };
  explicit ScrollStatusChip(QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  Kind kind() const { return kind_; }
  // Cross-fades to the new look; nothing happens when both are unchanged.
  void set(const QString& text, Kind kind);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  Kind kind_ = Kind::neutral;
};

// Dims the screen around the capture area, frames it, hatches the sticky bands and shows the frame size and
// a hint. Coordinates are the view's own (points, origin top-left).
class ScrollMaskView : public QWidget {
 public:
  enum class Hint { scrolling, addFrame };
  explicit ScrollMaskView(QWidget* parent = nullptr);

  QRectF region;
  QSize framePixels;
  std::optional<Hint> hint;
  bool problem = false;
  double headerHeight = 0;
  double footerHeight = 0;
  ScrollAxis axis = ScrollAxis::vertical;
  // The panel's frame, left undimmed: on X11 the click-through mask lies above every window the window manager
  // stacks, the panel among them.
  QRectF panelFrame;

  // Where the pills go, for drawing and for tests.
  QRectF sizePillRect() const;
  std::optional<QRectF> hintPillRect() const;
  // The sticky bands drawn (each at least 4 points deep) with their labels.
  std::vector<std::pair<QRectF, QString>> bands() const;
  // What it shows where nothing can be see-through (no compositing manager): the area's edge, the pills and the
  // bands' tags, the screen around them left undimmed.
  QRegion solidParts() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString hintText() const;
  static QFont tagLabelFont();
  QRectF tagRect(const QRectF& band, const QString& label, bool leading) const;
};

// A click-through window over the whole screen that shows the mask.
class ScrollMaskWindow : public QWidget {
 public:
  explicit ScrollMaskWindow(ScrollMaskView* maskView);
  ScrollMaskView* maskView() const { return maskView_; }
  // Covers `screen` and orders itself front without taking focus; `region` is in the screen's top-left points.
  void show(const QRectF& screenFrame, const QRectF& region, QSize framePixels);
  // Cuts the window to the mask's solid parts without a compositing manager; after each change of the mask.
  void refreshShape();

 private:
  ScrollMaskView* maskView_;
};

// The live preview of the stitched picture with a mark per frame.
class ScrollPreviewView : public QWidget {
 public:
  explicit ScrollPreviewView(QWidget* parent = nullptr) : QWidget(parent) {}

  QImage thumbnail;
  int imageHeight = 1;
  std::vector<int> bottoms;
  std::optional<int> warningFrame;
  ScrollAxis axis = ScrollAxis::vertical;

  void clear();
  // The thumbnail's drawn rectangle in the view.
  QRectF imageRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The list of frames with their overlaps.
class ScrollFrameListView : public QWidget {
 public:
  struct Row {
    enum class Style { normal, warning, active };
    QString title;
    QString detail;
    Style style = Style::normal;
    bool mono = false;
    bool operator==(const Row&) const = default;
  };
  explicit ScrollFrameListView(QWidget* parent = nullptr);

  const std::vector<Row>& rows() const { return rows_; }
  // Resizes, redraws and scrolls to the newest row, only when the list changed.
  void setRows(std::vector<Row> rows);
  void fitAndScrollToEnd();
  static int contentHeight(std::size_t rows) { return std::max(int(rows) * 34 - 4, 30); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<Row> rows_;
};

}  // namespace pictavo
