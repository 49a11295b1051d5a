#include "foundation/widgets/surfaces/card_view.h"

#include "foundation/widgets/layout/view_tree.h"

#include <QPainter>
#include <QPainterPath>

namespace pictavo {

CardView::CardView(QWidget* parent) : QWidget(parent) {}

CardView::CardView(std::optional<ThemeColor> fill, std::optional<ThemeColor> border, double cornerRadius, QWidget* parent)
    : QWidget(parent), fill_(std::move(fill)), border_(std::move(border)), radius_(cornerRadius) {}

void CardView::setFillColor(std::optional<ThemeColor> fill) {
  fill_ = std::move(fill);
  update();
}

void CardView::setBorderColor(std::optional<ThemeColor> border) {
  border_ = std::move(border);
  update();
}

void CardView::setCornerRadius(double radius) {
  radius_ = radius;
  update();
}

void CardView::setBorderWidth(double width) {
  borderWidth_ = width;
  update();
}

void CardView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Appearance appearance = effectiveAppearance(this);
  const auto border = borderColor();
  // The border lies inside the bounds, as a layer border does.
  const double width = border ? borderWidth() : 0;
  const double radius = cornerRadius();
  QPainterPath outer;
  outer.addRoundedRect(QRectF(rect()), radius, radius);
  if (auto fill = fillColor()) painter.fillPath(outer, fill->resolve(appearance));
  if (border && width > 0) {
    QPainterPath inner;
    inner.addRoundedRect(QRectF(rect()).adjusted(width, width, -width, -width), std::max(radius - width, 0.0),
                         std::max(radius - width, 0.0));
    painter.fillPath(outer.subtracted(inner), border->resolve(appearance));
  }
}

HUDView::HUDView(QWidget* parent) : QWidget(parent) {
  forceAppearance(this, Appearance{.dark = true});
  QPalette dark = palette();
  dark.setColor(QPalette::WindowText, Theme::hudText().resolve(Appearance{.dark = true}));
  dark.setColor(QPalette::Text, Theme::hudText().resolve(Appearance{.dark = true}));
  dark.setColor(QPalette::ButtonText, Theme::hudText().resolve(Appearance{.dark = true}));
  dark.setColor(QPalette::Window, Theme::hudFill().resolve(Appearance{.dark = true}));
  dark.setColor(QPalette::Base, Theme::hudFill().resolve(Appearance{.dark = true}));
  dark.setColor(QPalette::Button, Theme::hudFill().resolve(Appearance{.dark = true}));
  setPalette(dark);
}

void HUDView::setCornerRadius(double radius) {
  radius_ = radius;
  update();
}

void HUDView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Appearance dark{.dark = true};
  QPainterPath outer;
  outer.addRoundedRect(QRectF(rect()), radius_, radius_);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillPath(outer, Theme::hudBackground().resolve(dark));
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  QPainterPath inner;
  inner.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius_ - 1, radius_ - 1);
  painter.fillPath(outer.subtracted(inner), Theme::hudBorder().resolve(dark));
}

}  // namespace pictavo
