#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>

#include <optional>

namespace pictavo {

// The rounded plate that slides under the selected button of a bar. Clicks pass through it.
class OverlaySlidingHighlight : public QWidget {
  Q_OBJECT

 public:
  OverlaySlidingHighlight(const QColor& color, double radius, QWidget* parent = nullptr);

  const QColor& color() const { return color_; }
  double radius() const { return radius_; }

  // Hides the plate without a target; else puts it there, springing from where it is when `animated`, it
  // is shown and motion is not reduced.
  void moveTo(const std::optional<QRect>& target, bool animated);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
  double radius_;
};

}  // namespace pictavo
