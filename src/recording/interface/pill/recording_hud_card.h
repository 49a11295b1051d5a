#pragma once

#include <QPainterPath>
#include <QRect>
#include <QWidget>

#include <vector>

namespace pictavo {

class RecordingBlurView;
class RecordingHUDCardBackground;

// The dark rounded card behind every floating recording display (countdown, control pill and its note,
// finishing card, keystrokes): a backdrop, a drawn surface with a hairline border and optional short
// vertical dividers, and a soft drop shadow. It takes no clicks itself.
class RecordingHUDCard : public QWidget {
  Q_OBJECT

 public:
  RecordingHUDCard(double radius, double shadowBlur, double shadowOffset, QWidget* parent = nullptr);

  double radius() const { return radius_; }
  double shadowBlur() const { return shadowBlur_; }
  double shadowOffset() const { return shadowOffset_; }

  // X positions in the card's coordinates. Setting the list already held does nothing.
  const std::vector<double>& dividers() const;
  void setDividers(const std::vector<double>& dividers);

  // The corner radius drawn: never more than half the height, so a low card is a capsule.
  double drawnRadius() const;
  // The card's drawn outline in its own coordinates.
  QPainterPath outline() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  double radius_;
  double shadowBlur_;
  double shadowOffset_;
  RecordingBlurView* blur_;
  RecordingHUDCardBackground* background_;
};

// A frame given with its origin at the bottom left of a parent `parentHeight` high (y up), as Qt places it
// (y down). Values are rounded half away from zero.
QRect hudFrame(double x, double y, double width, double height, double parentHeight);

}  // namespace pictavo
