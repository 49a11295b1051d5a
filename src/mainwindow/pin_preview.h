#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <optional>

namespace pictavo {

// A pinned picture on a pins-page card: the image scaled into the middle of a backdrop, with a soft shadow
// as strong as the pin is opaque.
class PinPreview : public QWidget {
  Q_OBJECT

 public:
  PinPreview(QImage image, QSizeF imageSize, double opacity, QWidget* parent = nullptr);

  // Where an image of `imageSize` points goes in `bounds`: at most 72 % of the width and 70 % of the height,
  // centred; none for an empty image.
  static std::optional<QRectF> imageFrame(const QRectF& bounds, QSizeF imageSize);

  double opacity() const { return opacity_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  QSizeF imageSize_;
  double opacity_;
};

// The dashed rounded outline of the "Pin another capture" card.
class DashedOutline : public QWidget {
  Q_OBJECT

 public:
  explicit DashedOutline(double radius, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double radius_;
};

}  // namespace pictavo
