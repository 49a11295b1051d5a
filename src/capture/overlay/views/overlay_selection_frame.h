#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

namespace pictavo {

// The click-through view over the whole canvas that dims everything outside the selection (or the hovered
// window), outlines it in the accent colour and draws the eight resize handles. A change of shape morphs the
// outlines from where they are on screen, or cross-fades under Reduce Motion.
class OverlaySelectionFrame : public QWidget {
  Q_OBJECT

 public:
  struct Shape {
    QRectF rect;
    bool isHighlight = false;  // a hover highlight: the border lies inside and follows the corners
    double radius = 0;
    bool handles = false;
    bool operator==(const Shape&) const = default;
  };
  struct Paths {
    QPainterPath dim;
    std::optional<QPainterPath> border;
    std::optional<QPainterPath> handles;
  };
  // What is drawn, as rounded rectangles: the hole in the dimming, the border and the handles. Morphing
  // moves these from where they are shown to where they go.
  struct RoundedBox {
    QRectF rect;
    double radius = 0;
  };
  struct Outlines {
    std::optional<RoundedBox> hole;
    std::optional<RoundedBox> border;
    std::vector<RoundedBox> handles;
  };

  explicit OverlaySelectionFrame(QWidget* parent = nullptr);

  const std::optional<Shape>& shape() const { return shape_; }
  bool dims() const { return dims_; }
  void setShape(const std::optional<Shape>& shape, bool dims, bool animated);

  // The paths of the current shape, and those on screen now (mid-morph they differ).
  Paths paths() const { return pathsOf(outlines()); }
  Paths shownPaths() const { return pathsOf(shown_); }

  // A rounded rectangle with the corner radius clamped to 0 ... half the shorter side.
  static void addRoundedRect(const QRectF& rect, double cornerRadius, QPainterPath& path);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  Outlines outlines() const;
  Paths pathsOf(const Outlines& outlines) const;
  void apply(const std::optional<Shape>& previous, bool animated);

  std::optional<Shape> shape_;
  bool dims_ = true;
  bool painted_ = false;
  Outlines shown_;
};

}  // namespace pictavo
