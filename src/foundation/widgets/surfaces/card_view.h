#pragma once

#include "foundation/theme/theme.h"

#include <QWidget>

#include <optional>

namespace pictavo {

// A rounded card with a fill and a hairline border for grouped content in windows. Colours are resolved at
// each paint, so the card follows the appearance by itself.
class CardView : public QWidget {
  Q_OBJECT

 public:
  explicit CardView(QWidget* parent = nullptr);
  CardView(std::optional<ThemeColor> fill, std::optional<ThemeColor> border, double cornerRadius,
           QWidget* parent = nullptr);

  virtual std::optional<ThemeColor> fillColor() const { return fill_; }
  void setFillColor(std::optional<ThemeColor> fill);
  virtual std::optional<ThemeColor> borderColor() const { return border_; }
  void setBorderColor(std::optional<ThemeColor> border);
  virtual double cornerRadius() const { return radius_; }
  void setCornerRadius(double radius);
  virtual double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<ThemeColor> fill_ = Theme::controlSurface();
  std::optional<ThemeColor> border_ = Theme::separator();
  double radius_ = Theme::cornerRadiusLarge;
  double borderWidth_ = 1;
};

// The dark, slightly translucent rounded surface of the heads-up displays; everything inside it draws in
// the dark appearance.
class HUDView : public QWidget {
  Q_OBJECT

 public:
  explicit HUDView(QWidget* parent = nullptr);

  double cornerRadius() const { return radius_; }
  void setCornerRadius(double radius);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double radius_ = Theme::cornerRadiusXLarge;
};

}  // namespace pictavo
