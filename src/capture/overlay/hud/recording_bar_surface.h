#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <vector>

namespace pictavo {

// The painted body of a recording bar or popover: rounded fill, hairline border, sunken wells, vertical
// dividers and horizontal rules. Clicks pass through it to what lies beneath. Positions are in the view's
// own coordinates (y down); the owner sets the fields and then calls `update()`.
class RecordingBarSurface : public QWidget {
  Q_OBJECT

 public:
  explicit RecordingBarSurface(QWidget* parent = nullptr);

  std::vector<double> dividers;
  std::vector<double> rules;
  std::vector<QRectF> wells;
  double radius = 20;
  QColor fillColor;

  // A well's corner radius: half its height less 4, at most 11.
  static double wellRadius(const QRectF& well);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace pictavo
