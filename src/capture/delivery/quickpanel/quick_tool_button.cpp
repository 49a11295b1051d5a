#include "capture/delivery/quickpanel/quick_tool_button.h"

#include "capture/delivery/quickpanel/quick_capture_drag.h"
#include "capture/delivery/quickpanel/quick_card_button.h"
#include "capture/delivery/quickpanel/quick_video_card.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pictavo {

QuickToolButton::QuickToolButton(std::optional<QString> symbol, std::optional<QString> glyph, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), glyph_(std::move(glyph)) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
}

void QuickToolButton::setShowsTitle(bool shows) {
  showsTitle_ = shows;
  update();
}

void QuickToolButton::enterEvent(QEnterEvent*) {
  hovering_ = true;
  update();
}

void QuickToolButton::leaveEvent(QEvent*) {
  hovering_ = false;
  update();
}

void QuickToolButton::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) update();
}

void QuickToolButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Appearance appearance = effectiveAppearance(this);
  if (isEnabled() && (hovering_ || isDown())) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, (isDown() ? Theme::separatorStrong() : Theme::fillSecondary()).resolve(appearance));
  }
  QColor content = isEnabled() ? Theme::textPrimary().resolve(appearance) : Theme::textPlaceholder().resolve(appearance);
  if (!isEnabled()) content.setAlphaF(content.alphaF() * 0.6);
  const QFont titleFont = Theme::font(12);
  const QFontMetricsF titleMetrics(titleFont);
  const double tw = showsTitle_ ? titleMetrics.horizontalAdvance(text()) : 0;
  const double th = showsTitle_ ? titleMetrics.height() : 0;
  const double gap = showsTitle_ ? 3 : 0;
  const QRectF iconBox(width() / 2.0 - 12, std::round((height() - 17 - gap - th) / 2), 24, 17);
  if (glyph_) {
    const QFont glyphFont = Theme::font(9, Theme::FontWeight::heavy);
    const double gw = std::ceil(QFontMetricsF(glyphFont).horizontalAdvance(*glyph_));
    const QRectF box = QRectF(width() / 2.0 - gw / 2 - 3, iconBox.top(), gw + 6, 17).adjusted(0.8, 0.8, -0.8, -0.8);
    painter.setPen(QPen(content, 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, 4, 4);
    painter.setFont(glyphFont);
    painter.drawText(box, Qt::AlignCenter, *glyph_);
  } else if (symbol_) {
    if (const auto image = symbolImage(*symbol_, 15, Theme::FontWeight::regular)) {
      const QSizeF s = image->size();
      image->draw(painter, QPointF((width() - s.width()) / 2, iconBox.center().y() - s.height() / 2), content);
    }
  }
  if (showsTitle_) {
    painter.setFont(titleFont);
    painter.setPen(content);
    painter.drawText(QRectF((width() - tw) / 2, iconBox.bottom() + 3, tw + 1, th), Qt::AlignLeft | Qt::AlignTop,
                     text());
  }
}

void QuickToolButton::mousePressEvent(QMouseEvent* event) {
  if (!isEnabled() || event->button() != Qt::LeftButton) return QAbstractButton::mousePressEvent(event);
  press_ = event->scenePosition();
  setDown(true);
}

void QuickToolButton::mouseMoveEvent(QMouseEvent* event) {
  if (!press_) return QAbstractButton::mouseMoveEvent(event);
  if (QuickCaptureDrag::movedBeyond(*press_, event->scenePosition(), QuickCardButton::dragDistance) && dragSource) {
    press_.reset();
    setDown(false);
    dragSource->beginDrag();
    return;
  }
  setDown(rect().contains(event->position().toPoint()));
}

void QuickToolButton::mouseReleaseEvent(QMouseEvent* event) {
  if (!press_) return QAbstractButton::mouseReleaseEvent(event);
  press_.reset();
  setDown(false);
  if (rect().contains(event->position().toPoint())) click();
}

}  // namespace pictavo
