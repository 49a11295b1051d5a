#include "mainui/dot.h"

#include "foundation/widgets/layout/view_tree.h"

#include <QPainter>
#include <cmath>

namespace pictavo::MainUI {

Dot::Dot(double diameter, QWidget* parent) : QWidget(parent), diameter_(diameter) {
  const int side = int(std::lround(diameter));
  setFixedSize(side, side);
}

void Dot::setColor(const ThemeColor& color) {
  color_ = color;
  update();
}

void Dot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color_.resolve(effectiveAppearance(this)));
  painter.drawEllipse(QRectF(rect()));
}

}  // namespace pictavo::MainUI
