#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <optional>

namespace pictavo {

// The magnifier of the colour picker: 9 x 9 pixels of the frozen screen around the sampled one, enlarged with
// a grid and a marked centre, the point's coordinates, the colour in the current and the next format and a
// hint (or the copy confirmation). Never takes the mouse.
class OverlayLoupeView : public QWidget {
  Q_OBJECT

 public:
  struct Sample {
    QPointF point;       // canvas coordinates, points, y up
    QPoint pixel;        // pixel of the frozen image, y from the top
    double canvasHeight = 0;
    int format = 0;
    std::optional<QString> copied;
    bool operator==(const Sample&) const = default;
  };

  static constexpr int side = 172;
  static constexpr QSize viewSize{172, 274};

  explicit OverlayLoupeView(QWidget* parent = nullptr);

  const std::optional<QImage>& image() const { return image_; }
  void setImage(const std::optional<QImage>& image);
  const std::optional<Sample>& sample() const { return sample_; }
  void setSample(const std::optional<Sample>& sample);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void paintMagnified(QPainter& painter, const Sample& sample);
  void paintReadout(QPainter& painter, const Sample& sample);

  std::optional<QImage> image_;
  std::optional<Sample> sample_;
};

}  // namespace pictavo
