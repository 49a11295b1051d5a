#include "capture/delivery/quickpanel/quick_card_button.h"

#include "capture/delivery/quickpanel/capture_drag_view.h"
#include "capture/delivery/quickpanel/quick_capture_drag.h"
#include "capture/delivery/quickpanel/quick_video_card.h"
#include "foundation/theme/theme.h"
#include "foundation/widgets/symbols/symbol_image.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace pictavo {
namespace {

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(alpha);
  return color;
}

}  // namespace

QuickCardButton::QuickCardButton(Kind kind, std::optional<QString> symbol, QWidget* parent)
    : QAbstractButton(parent), kind_(kind), symbol_(std::move(symbol)) {
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
}

QuickCardButton::Look QuickCardButton::look(Kind kind, bool highlighted, QSizeF size) {
  const Appearance light{};
  const QColor shade = Theme::hudShade().resolve(light);
  switch (kind) {
    case Kind::circle:
      return {withAlpha(Qt::white, highlighted ? 0.75 : 0.92), shade, size.height() / 2, 13};
    case Kind::square:
      return {withAlpha(Qt::white, highlighted ? 0.75 : 0.92), shade, 7, 13};
    case Kind::primary:
      return {(highlighted ? Theme::accentPressed() : Theme::accent()).resolve(light), Theme::white().resolve(light), 8,
              13};
    case Kind::plain:
      return {highlighted ? QColor::fromRgbF(0.88, 0.88, 0.88) : QColor(Qt::white), shade, 8, 13};
    case Kind::darkCircle:
      return {withAlpha(shade, highlighted ? 0.9 : 0.72), QColor(Qt::white), size.height() / 2, 11};
  }
  return {};
}

void QuickCardButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Under the pointer a button takes its pressed look, so it shows it answers before it is pressed.
  const Look shown = look(kind_, isDown() || (hovering_ && isEnabled()), QSizeF(size()));
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), shown.radius, shown.radius);
  painter.fillPath(path, shown.fill);
  if (symbol_) {
    if (const auto image = symbolImage(*symbol_, shown.symbolSize, Theme::FontWeight::semibold)) {
      const QSizeF s = image->size();
      image->draw(painter, QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), shown.content);
      return;
    }
  }
  const QFont font = Theme::font(13, kind_ == Kind::primary ? Theme::FontWeight::bold : Theme::FontWeight::semibold);
  painter.setFont(font);
  painter.setPen(shown.content);
  painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
}

void QuickCardButton::enterEvent(QEnterEvent*) {
  hovering_ = true;
  update();
}

void QuickCardButton::leaveEvent(QEvent*) {
  hovering_ = false;
  update();
}

void QuickCardButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return event->ignore();
  press_ = event->scenePosition();
  setDown(true);
}

void QuickCardButton::mouseMoveEvent(QMouseEvent* event) {
  if (!press_) return;
  if (QuickCaptureDrag::movedBeyond(*press_, event->scenePosition(), dragDistance) && (dragSource || videoDragSource)) {
    press_.reset();
    setDown(false);
    if (dragSource) dragSource->beginDrag();
    else if (videoDragSource) videoDragSource->beginDrag();
    return;
  }
  setDown(rect().contains(event->position().toPoint()));
}

void QuickCardButton::mouseReleaseEvent(QMouseEvent* event) {
  if (!press_ || event->button() != Qt::LeftButton) return;
  press_.reset();
  setDown(false);
  if (rect().contains(event->position().toPoint())) click();
}

}  // namespace pictavo
