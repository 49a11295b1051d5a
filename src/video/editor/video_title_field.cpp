#include "video/editor/video_title_field.h"

#include "foundation/widgets/label/label.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace pictavo {

QString VideoTitleField::shownText() const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QRect room = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
  return fittedLine(text(), font(), room.width() - 4, Qt::ElideMiddle);
}

void VideoTitleField::paintEvent(QPaintEvent* event) {
  if (hasFocus() || text().isEmpty()) return QLineEdit::paintEvent(event);
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QRect room = style()->subElementRect(QStyle::SE_LineEditContents, &option, this).adjusted(2, 0, -2, 0);
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

}  // namespace pictavo
