#pragma once

#include <QColor>
#include <QWidget>

#include <vector>

namespace pictavo {

// The dark rounded panel that carries heads-up buttons: a fill, a one-point border and optional vertical
// dividers, optionally floating on the shared drop shadow. Presses on its empty surface are swallowed so
// they never reach the canvas below.
class OverlayHUDBar : public QWidget {
  Q_OBJECT

 public:
  explicit OverlayHUDBar(QWidget* parent = nullptr);

  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  const QColor& fillColor() const { return fillColor_; }
  void setFillColor(const QColor& color) { fillColor_ = color; }
  const QColor& borderColor() const { return borderColor_; }
  void setBorderColor(const QColor& color) { borderColor_ = color; }
  const QColor& dividerColor() const { return dividerColor_; }
  void setDividerColor(const QColor& color) { dividerColor_ = color; }
  double dividerHeight() const { return dividerHeight_; }
  void setDividerHeight(double height) { dividerHeight_ = height; }
  const std::vector<double>& dividers() const { return dividers_; }
  void setDividers(std::vector<double> dividers);
  bool castsShadow() const { return castsShadow_; }

  // A floating, shadowed panel: the recording surfaces' border and divider colours, divider height 20.
  void applyFloatingStyle(const QColor& fill, double radius);
  void applyFloatingStyle(double radius);

  // The one-point dividers as drawn.
  std::vector<QRectF> dividerRects() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  double cornerRadius_ = 10;
  QColor fillColor_;
  QColor borderColor_;
  QColor dividerColor_;
  double dividerHeight_ = 18;
  std::vector<double> dividers_;
  bool castsShadow_ = false;
};

}  // namespace pictavo
