#pragma once

#include <QWidget>

#include <optional>

namespace pictavo {

// The dark rounded surface of the toolbar and the hint; no radius makes a capsule.
class PinHUDSurface : public QWidget {
 public:
  explicit PinHUDSurface(std::optional<double> radius, QWidget* parent = nullptr);

  // Half the height for a capsule, else the radius up to half the height.
  static double cornerRadius(std::optional<double> radius, double height);
  double cornerRadius() const { return cornerRadius(radius_, height()); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<double> radius_;
};

}  // namespace pictavo
