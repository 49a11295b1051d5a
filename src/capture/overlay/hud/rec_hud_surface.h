#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace pictavo {

// A colour resolved each time a surface draws, so a change of Reduce Transparency or contrast shows at the
// next redraw.
using SurfaceColor = std::function<QColor()>;

// The rounded, filled and outlined background of the dark heads-up panels and capsules. Always drawn dark.
class RecHUDSurface : public QWidget {
 public:
  // `fill` defaults to the HUD background; the outline starts as the HUD hairline.
  explicit RecHUDSurface(double cornerRadius, SurfaceColor fill = {}, QWidget* parent = nullptr);

  // Plain properties: setting one does not redraw.
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius) { cornerRadius_ = radius; }
  const SurfaceColor& fill() const { return fill_; }
  void setFill(SurfaceColor fill) { fill_ = std::move(fill); }
  // Empty: no outline.
  const SurfaceColor& border() const { return border_; }
  void setBorder(SurfaceColor border) { border_ = std::move(border); }

  // Takes `fill` with the recording bars' outline, and redraws.
  void apply(SurfaceColor fill);
  // The radius it draws with: the requested one, at most half the height.
  double drawnRadius() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double cornerRadius_;
  SurfaceColor fill_;
  SurfaceColor border_;
};

// The step card of the step recorder's capsule: tells its owner when the pointer comes in or presses on it.
class RecStepCardSurface : public RecHUDSurface {
 public:
  using RecHUDSurface::RecHUDSurface;
  std::function<void()> onPointer;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

// A hairline in the HUD control colour; its owner sizes it.
class RecDivider : public QWidget {
 public:
  explicit RecDivider(QWidget* parent = nullptr) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace pictavo
