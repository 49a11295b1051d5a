#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>
#include <variant>

namespace pictavo {

// The pad on which a rectangle of the video picture is chosen (mask areas, the crop): drawn anew outside the
// rectangle, moved inside it, resized at its edges and corners, re-centred by a click outside it, moved or (with
// Alt) resized by the arrow keys. The rectangle is normalised to the picture, origin at the top left, and never
// leaves it nor gets smaller than `smallest`.
class VideoAreaPad : public QWidget {
  Q_OBJECT

 public:
  static constexpr double edgeReach = 7;

  struct Move {
    QPointF from;
    QRectF start;
  };
  struct Resize {
    bool left = false;
    bool right = false;
    bool top = false;
    bool bottom = false;
  };
  struct Draw {
    QPointF from;
  };
  using Grab = std::variant<Move, Resize, Draw>;

  VideoAreaPad(const QString& label, bool dimsOutside, double smallest, QWidget* parent = nullptr);

  const QImage& image() const { return image_; }
  void setImage(const QImage& image);
  QSizeF pictureSize() const { return pictureSize_; }
  void setPictureSize(QSizeF size);
  QRectF area() const { return area_; }
  // Redraws and updates the accessibility value only when the rectangle changes; never reports.
  void setArea(QRectF area);
  bool dimsOutside() const { return dimsOutside_; }
  void setDimsOutside(bool dims);
  double smallest() const { return smallest_; }
  const std::optional<Grab>& grab() const { return grab_; }

  // (area, final): final is false while a drag goes on, true when it ends and for every arrow key.
  std::function<void(QRectF, bool)> onChange;

  QRectF pictureRect() const;
  QRectF areaInView() const;
  QPointF normalizedPoint(QPointF point) const;
  QRectF clamped(QRectF rect) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return int(std::lround(width * 0.5625)); }
  QSize sizeHint() const override { return {240, 135}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void describeArea();
  void updateCursor(QPointF at);

  QImage image_;
  QSizeF pictureSize_{16, 9};
  QRectF area_{0, 0, 1, 1};
  bool dimsOutside_;
  double smallest_;
  std::optional<Grab> grab_;
  bool moved_ = false;
};

}  // namespace pictavo
