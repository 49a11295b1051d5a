#pragma once

#include "foundation/theme/theme.h"

#include <QWidget>

namespace pictavo::MainUI {

// A filled status dot.
class Dot : public QWidget {
  Q_OBJECT

 public:
  explicit Dot(double diameter = 7, QWidget* parent = nullptr);

  const ThemeColor& color() const { return color_; }
  void setColor(const ThemeColor& color);
  double diameter() const { return diameter_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ThemeColor color_ = Theme::accent();
  double diameter_;
};

}  // namespace pictavo::MainUI
