#include "capture/overlay/hud/rec_pill_button.h"

#include "capture/overlay/style/recording_bar_style.h"
#include "capture/overlay/style/recording_motion.h"
#include "foundation/theme/color_code.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/motion/animations.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pictavo {

RecPillButton::RecPillButton(const QString& title, Kind kind, const std::optional<QString>& symbolName, double height,
                             QWidget* parent)
    : QAbstractButton(parent), kind_(kind), symbolName_(symbolName), height_(height) {
  setText(title);
  setAccessibleName(title);
  setAttribute(Qt::WA_Hover);
  // Reached with Tab only, so a click leaves the keyboard focus where the panel keeps it.
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  forceAppearance(this, Appearance{.dark = true});
}

void RecPillButton::setTitle(const QString& title) {
  if (title == text()) return;
  setText(title);
  setAccessibleName(title);
  metricsChanged();
}

void RecPillButton::setSymbolName(const std::optional<QString>& name) {
  symbolName_ = name;
  metricsChanged();
}

void RecPillButton::setPill(bool pill) {
  pill_ = pill;
  update();
}

void RecPillButton::setPressScale(double scale) {
  pressScale_ = scale;
  update();
}

void RecPillButton::metricsChanged() {
  updateGeometry();
  update();
}

QFont RecPillButton::titleFont() const {
  const bool large = height_ >= 32 && (kind_ == Kind::plain || kind_ == Kind::primary);
  return Theme::font(large ? 13 : 12, kind_ == Kind::primary ? Theme::FontWeight::bold : Theme::FontWeight::regular);
}

std::optional<SymbolImage> RecPillButton::symbol() const {
  if (!symbolName_) return std::nullopt;
  return symbolImage(*symbolName_, height_ >= 32 ? 12 : 11, Theme::FontWeight::bold);
}

double RecPillButton::contentWidth() const {
  double width = QFontMetricsF(titleFont()).horizontalAdvance(text());
  if (const auto image = symbol()) width += image->size().width() + (text().isEmpty() ? 0 : 6);
  return width;
}

QSize RecPillButton::sizeHint() const {
  return QSize(int(std::ceil(contentWidth())) + (text().isEmpty() ? 16 : 28), int(std::lround(height_)));
}

double RecPillButton::cornerRadius() const { return pill_ ? height() / 2.0 : 10; }

RecPillButton::Colors RecPillButton::colors(Kind kind, bool highlighted, bool hovering, bool enabled) {
  const bool active = highlighted || (hovering && enabled);
  Colors c;
  switch (kind) {
    case Kind::plain:
      c.fill = highlighted ? RecordingBarStyle::activeFill()
               : (hovering && enabled) ? RecordingBarStyle::hoverFill()
                                       : RecordingBarStyle::wellFill();
      c.content = RecordingBarStyle::text();
      break;
    case Kind::primary:
      c.fill = (highlighted ? Theme::accentPressed() : hovering ? Theme::accentHover() : Theme::accent()).resolve();
      c.content = Theme::white().resolve();
      break;
    case Kind::outline:
      if (highlighted) c.fill = RecordingBarStyle::hoverFill();
      else if (active) c.fill = RecordingBarStyle::wellFill();
      c.outline = QColor::fromRgbF(1, 1, 1, 0.16f);
      c.content = RecordingBarStyle::text();
      break;
    case Kind::warningOutline:
      if (active) c.fill = ColorCode::fromRgb(0x4A3820);
      c.outline = ColorCode::fromRgb(0x6B5131);
      c.content = ColorCode::fromRgb(0xFFE1BA);
      break;
  }
  if (!enabled) c.content.setAlphaF(0.4f);
  return c;
}

void RecPillButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  scaleForPress(painter, *this, pressScale_);
  const Colors c = colors(kind_, isDown(), hovering_, isEnabled());
  const double radius = cornerRadius();
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  if (c.fill) painter.fillPath(shape, *c.fill);
  if (c.outline) {
    painter.setPen(QPen(*c.outline, 1));
    painter.drawPath(shape);
  }
  double x = (width() - contentWidth()) / 2;
  if (const auto image = symbol()) {
    const QSizeF size = image->size();
    image->draw(painter, QPointF(x, (height() - size.height()) / 2), c.content);
    x += size.width() + 6;
  }
  const QFont font = titleFont();
  const QFontMetricsF metrics(font);
  painter.setFont(font);
  painter.setPen(c.content);
  painter.drawText(QRectF(x, (height() - metrics.height()) / 2, metrics.horizontalAdvance(text()) + 1, metrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text());
  if (hasFocus()) {
    QPainterPath ring;
    ring.addRoundedRect(QRectF(rect()), radius, radius);
    drawFocusRing(painter, ring, effectiveAppearance(this));
  }
}

void RecPillButton::enterEvent(QEnterEvent* event) {
  if (!hovering_) {
    RecordingMotion::crossFade(this, 0.12);
    hovering_ = true;
    update();
  }
  QAbstractButton::enterEvent(event);
}

void RecPillButton::leaveEvent(QEvent* event) {
  if (hovering_) {
    RecordingMotion::crossFade(this, 0.18);
    hovering_ = false;
    update();
  }
  QAbstractButton::leaveEvent(event);
}

void RecPillButton::hideEvent(QHideEvent* event) {
  // Leaving the window ends the hover without a redraw.
  hovering_ = false;
  QAbstractButton::hideEvent(event);
}

void RecPillButton::mousePressEvent(QMouseEvent* event) {
  if (isEnabled() && event->button() == Qt::LeftButton) animatePress(this, true);
  QAbstractButton::mousePressEvent(event);
}

void RecPillButton::mouseReleaseEvent(QMouseEvent* event) {
  QAbstractButton::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) animatePress(this, false);
}

}  // namespace pictavo
