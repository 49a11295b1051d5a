#include "recording/interface/pill/recording_pill_button.h"

#include "capture/overlay/style/recording_bar_style.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/motion/animations.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {

namespace S = RecordingBarStyle;
constexpr double pillButtonRadius = 10;

void fillPillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  painter.fillPath(path, color);
}

double pillTextHeight(const QFont& font) {
  const QFontMetricsF metrics(font);
  return std::ceil(metrics.ascent() + metrics.descent());
}

// One line of text whose box starts at `x` and is centred on `midY`.
void drawPillText(QPainter& painter, const QString& text, const QFont& font, double x, double midY, double width,
                  const QColor& color, Qt::Alignment align = Qt::AlignLeft) {
  const double h = pillTextHeight(font);
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(QRectF(x, std::round(midY - h / 2), width, h), align | Qt::AlignVCenter, text);
}

}  // namespace

QFont RecordingPillButton::titleFont() {
  static const QFont font = Theme::font(13, Theme::FontWeight::semibold);
  return font;
}

QFont RecordingPillButton::keyFont() {
  static const QFont font = Theme::monoFont(11, Theme::FontWeight::semibold);
  return font;
}

double RecordingPillButton::measuredWidth(const QString& text, const QFont& font) {
  return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

RecordingPillButton::RecordingPillButton(Style style, const QString& symbol, const QString& title, const QString& label,
                                         const QString& identifier, QWidget* parent)
    : OverlayHUDButton(style == Style::stop ? Kind::primaryText : Kind::iconText, symbol, title, label, identifier,
                       parent),
      style_(style) {
  setAnimatesStates(true);
  if (style == Style::stop) S::applyShadow(this, S::recordRed(), pillButtonRadius, 12, 3, 0);
  resize(preferredWidth(), buttonHeight);
}

void RecordingPillButton::setEmphasized(bool emphasized) {
  if (emphasized == emphasized_) return;
  emphasized_ = emphasized;
  update();
}

void RecordingPillButton::setTextSlot(double slot) {
  textSlot_ = slot;
  updateGeometry();
}

int RecordingPillButton::preferredWidth() const {
  const double title = measuredWidth(text(), titleFont());
  if (style_ == Style::stop) {
    double trailing = 14;
    if (trailingKey()) trailing = std::max(measuredWidth(*trailingKey(), keyFont()) + 10, 20.0) + 16;
    return int(title + 31 + trailing);
  }
  if (text().isEmpty()) return buttonHeight;
  return int(std::max(textSlot_, title) + 48);
}

QColor RecordingPillButton::contentColor() const {
  if (!isEnabled()) return S::tertiaryText();
  return emphasized_ ? S::accentText() : S::text();
}

QColor RecordingPillButton::fillColor() const {
  if (style_ == Style::stop) return S::recordRed();
  if (emphasized_) return S::accentFill();
  if (!text().isEmpty()) return S::wellFill();
  return Qt::transparent;
}

void RecordingPillButton::setHoverOpacity(double opacity) {
  hoverOpacity_ = opacity;
  if (style_ == Style::stop) S::applyShadow(this, S::recordRed(), pillButtonRadius, 12, 3, 0.5 * opacity);
  update();
}

void RecordingPillButton::hoverDidChange() {
  const bool lit = isLit();
  auto* fade = new QPropertyAnimation(this, "hoverOpacity");
  fade->setStartValue(hoverOpacity_);
  fade->setEndValue(lit ? 1.0 : 0.0);
  fade->setDuration(lit ? 120 : 180);
  fade->setEasingCurve(QEasingCurve::OutCubic);
  Animations::add(this, QStringLiteral("rec.hover"), fade);
}

void RecordingPillButton::changeEvent(QEvent* event) {
  OverlayHUDButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    // A disabled button is never lit, even under the pointer.
    if (!isEnabled()) {
      Animations::remove(this, QStringLiteral("rec.hover"));
      setHoverOpacity(0);
    }
    update();
  }
}

void RecordingPillButton::resizeEvent(QResizeEvent* event) {
  OverlayHUDButton::resizeEvent(event);
  if (style_ == Style::stop) S::applyShadow(this, S::recordRed(), pillButtonRadius, 12, 3, 0.5 * hoverOpacity_);
}

void RecordingPillButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  scaleForPress(painter, *this, pressScale());
  if (style_ == Style::stop) paintStop(painter);
  else paintControl(painter);
  if (hoverOpacity_ > 0) {
    const double alpha = style_ == Style::stop ? 0.12 : text().isEmpty() ? 0.10 : 0.05;
    fillPillRounded(painter, rect(), pillButtonRadius, QColor::fromRgbF(1, 1, 1, float(alpha * hoverOpacity_)));
  }
}

void RecordingPillButton::paintStop(QPainter& painter) {
  const QRectF b = rect();
  const double midY = b.center().y();
  fillPillRounded(painter, b, pillButtonRadius, S::recordRed());
  fillPillRounded(painter, QRectF(13, std::round(midY - 5), 10, 10), 2.5, Qt::white);
  const double title = measuredWidth(text(), titleFont());
  drawPillText(painter, text(), titleFont(), 31, midY, title + 2, Qt::white);
  if (!trailingKey()) return;
  const double k = std::max(measuredWidth(*trailingKey(), keyFont()) + 10, 20.0);
  const QRectF badge(title + 39, std::round(midY - 10), k, 20);
  fillPillRounded(painter, badge, 5, QColor::fromRgbF(1, 1, 1, 0.22f));
  drawPillText(painter, *trailingKey(), keyFont(), badge.left(), badge.center().y(), badge.width(), Qt::white,
               Qt::AlignHCenter);
}

void RecordingPillButton::paintControl(QPainter& painter) {
  const QRectF b = rect();
  const double midY = b.center().y();
  const QColor fill = fillColor();
  if (fill.alpha() > 0) fillPillRounded(painter, b, pillButtonRadius, fill);
  const bool titled = !text().isEmpty();
  const double title = titled ? measuredWidth(text(), titleFont()) : 0;
  const double x0 = titled ? std::round((b.width() - (title + 22)) / 2) : b.center().x() - 8;
  if (symbol()) {
    if (const auto image = symbolImage(*symbol(), 14, Theme::FontWeight::semibold)) {
      const QSizeF s = image->size();
      image->draw(painter, QPointF(std::round(x0 + 8 - s.width() / 2), std::round(midY - s.height() / 2)),
                  contentColor());
    }
  }
  // The title does not dim with the button; the symbol does.
  if (titled) drawPillText(painter, text(), titleFont(), x0 + 22, midY, title + 2, emphasized_ ? QColor(Qt::white) : S::text());
}

}  // namespace pictavo
