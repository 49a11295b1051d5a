#include "capture/session/view/overlay_menu_row.h"

#include "capture/overlay/style/recording_bar_style.h"
#include "foundation/theme/theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace pictavo {

QFont OverlayMenuRow::noteFont() { return Theme::font(11, Theme::FontWeight::regular); }

void OverlayMenuRow::setNote(const std::optional<QString>& note) {
  note_ = note;
  update();
}

void OverlayMenuRow::setTrailingInset(double inset) {
  trailingInset_ = inset;
  update();
}

void OverlayMenuRow::paintEvent(QPaintEvent* event) {
  OverlayHUDButton::paintEvent(event);
  if (!note_) return;
  QPainter painter(this);
  const QFont font = noteFont();
  const QFontMetricsF metrics(font);
  const QSizeF size(metrics.horizontalAdvance(*note_), metrics.height());
  painter.setFont(font);
  painter.setPen(RecordingBarStyle::secondaryText());
  const QRectF box(width() - trailingInset_ - size.width(), (height() - size.height()) * 0.5, size.width(),
                   size.height());
  painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, *note_);
}

}  // namespace pictavo
