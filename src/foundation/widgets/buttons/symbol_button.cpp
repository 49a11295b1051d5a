#include "foundation/widgets/buttons/symbol_button.h"

#include "foundation/l10n/l10n.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/motion/animations.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QFocusEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pictavo {
namespace {

bool isKeyboardReason(Qt::FocusReason reason) {
  return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
}

QColor alphaScaled(QColor color, double alpha) {
  color.setAlphaF(float(alpha));
  return color;
}

}  // namespace

SymbolButton::SymbolButton(const QString& symbolName, const QString& label, Style style, int side, QWidget* parent)
    : QAbstractButton(parent), style_(style), symbolName_(symbolName), side_(side) {
  setFixedSize(side, side);
  setToolTip(label);
  setAccessibleName(label);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
}

SymbolButton::Colors SymbolButton::colors(Style style, bool selected, bool pressed, bool hovering, bool enabled,
                                          const std::optional<ThemeColor>& tint, const Appearance& a) {
  const bool hud = style == Style::hud;
  Colors result;
  if (selected) result.background = (hud ? Theme::hudTrack() : Theme::accentSoft()).resolve(a);
  else if (pressed) result.background = (hud ? Theme::hudTrack() : Theme::fillSecondary()).resolve(a);
  else if (hovering && enabled) result.background = (hud ? Theme::hudFill() : Theme::controlSurfaceHover()).resolve(a);

  QColor symbol = tint ? tint->resolve(a) : (hud ? Theme::hudText() : Theme::textSecondary()).resolve(a);
  if (selected) symbol = (hud ? Theme::hudAccent() : Theme::accentText()).resolve(a);
  if (!enabled) symbol = alphaScaled(symbol, 0.35);
  result.symbol = symbol;
  return result;
}

void SymbolButton::setSelectedState(bool selected) {
  if (selected == selected_) return;
  if (animatesStates_) crossFade(this, 0.16);
  selected_ = selected;
  update();
  setAccessibleDescription(selected ? L10n::localized(QStringLiteral("Selected")) : QString());
}

void SymbolButton::setTint(const std::optional<ThemeColor>& tint) {
  tint_ = tint;
  update();
}

void SymbolButton::setSymbolName(const QString& name) {
  symbolName_ = name;
  update();
}

void SymbolButton::setPointSize(double size) {
  pointSize_ = size;
  update();
}

void SymbolButton::setPressScale(double scale) {
  pressScale_ = scale;
  update();
}

void SymbolButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Appearance appearance = effectiveAppearance(this);
  scaleForPress(painter, *this, pressScale_);
  const Colors c = colors(style_, selected_, isDown(), hovering_, isEnabled(), tint_, appearance);
  const QRectF inset = QRectF(rect()).adjusted(1, 1, -1, -1);
  QPainterPath background;
  background.addRoundedRect(inset, Theme::cornerRadiusSmall, Theme::cornerRadiusSmall);
  if (c.background) painter.fillPath(background, *c.background);
  if (auto symbol = symbolImage(symbolName_, pointSize_, Theme::FontWeight::medium)) {
    const QSizeF size = symbol->size();
    symbol->draw(painter, QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), c.symbol);
  }
  if (keyboardFocus_ && hasFocus()) drawFocusRing(painter, background, appearance);
}

void SymbolButton::enterEvent(QEnterEvent* event) {
  if (!hovering_) {
    if (animatesStates_) crossFade(this, 0.12);
    hovering_ = true;
    update();
  }
  QAbstractButton::enterEvent(event);
}

void SymbolButton::leaveEvent(QEvent* event) {
  if (hovering_) {
    if (animatesStates_) crossFade(this, 0.18);
    hovering_ = false;
    update();
  }
  QAbstractButton::leaveEvent(event);
}

void SymbolButton::mousePressEvent(QMouseEvent* event) {
  if (animatesStates_ && isEnabled() && event->button() == Qt::LeftButton) animatePress(this, true);
  QAbstractButton::mousePressEvent(event);
}

void SymbolButton::mouseReleaseEvent(QMouseEvent* event) {
  QAbstractButton::mouseReleaseEvent(event);
  if (animatesStates_ && event->button() == Qt::LeftButton) animatePress(this, false);
}

void SymbolButton::focusInEvent(QFocusEvent* event) {
  keyboardFocus_ = isKeyboardReason(event->reason());
  QAbstractButton::focusInEvent(event);
}

void SymbolButton::focusOutEvent(QFocusEvent* event) {
  keyboardFocus_ = false;
  QAbstractButton::focusOutEvent(event);
}

SwatchButton::SwatchButton(const QColor& color, const QString& label, int side, QWidget* parent)
    : QAbstractButton(parent), color_(color), side_(side) {
  setFixedSize(side, side);
  setToolTip(label);
  setAccessibleName(label);
  setFocusPolicy(Qt::StrongFocus);
}

void SwatchButton::setColor(const QColor& color) {
  color_ = color;
  update();
}

void SwatchButton::setGradientEnd(const std::optional<QColor>& end) {
  gradientEnd_ = end;
  update();
}

void SwatchButton::setChosen(bool chosen) {
  chosen_ = chosen;
  update();
  setAccessibleDescription(chosen ? L10n::localized(QStringLiteral("Selected")) : QString());
}

void SwatchButton::setOnHUD(bool onHUD) {
  onHUD_ = onHUD;
  update();
}

void SwatchButton::setSquared(bool squared) {
  squared_ = squared;
  update();
}

QRectF SwatchButton::swatchRect() const {
  const double inset = chosen_ ? 3.5 : 2;
  return QRectF(rect()).adjusted(inset, inset, -inset, -inset);
}

QPainterPath SwatchButton::shape(const QRectF& rect, double radius) const {
  QPainterPath path;
  if (squared_) path.addRoundedRect(rect, radius, radius);
  else path.addEllipse(rect);
  return path;
}

void SwatchButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Appearance appearance = effectiveAppearance(this);
  const QRectF swatch = swatchRect();
  const QPainterPath swatchShape = shape(swatch, 5);
  if (gradientEnd_) {
    // -45 degrees: from the top left to the bottom right.
    QLinearGradient gradient(swatch.topLeft(), swatch.bottomRight());
    gradient.setColorAt(0, color_);
    gradient.setColorAt(1, *gradientEnd_);
    painter.fillPath(swatchShape, gradient);
  } else {
    painter.fillPath(swatchShape, color_);
  }
  QColor outline = onHUD_ ? QColor::fromRgbF(1, 1, 1, 0.25f) : Theme::separatorStrong().resolve(appearance);
  painter.strokePath(swatchShape, QPen(outline, 1));
  const QPainterPath ring = shape(QRectF(rect()).adjusted(1, 1, -1, -1), 7);
  if (chosen_) {
    painter.strokePath(ring, QPen(onHUD_ ? QColor(Qt::white) : Theme::textPrimary().resolve(appearance), 2));
  }
  if (keyboardFocus_ && hasFocus()) drawFocusRing(painter, ring, appearance);
}

void SwatchButton::focusInEvent(QFocusEvent* event) {
  keyboardFocus_ = isKeyboardReason(event->reason());
  QAbstractButton::focusInEvent(event);
}

void SwatchButton::focusOutEvent(QFocusEvent* event) {
  keyboardFocus_ = false;
  QAbstractButton::focusOutEvent(event);
}

}  // namespace pictavo
