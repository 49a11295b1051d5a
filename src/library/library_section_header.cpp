#include "library/library_section_header.h"

#include "foundation/format/format.h"
#include "foundation/theme/theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace pictavo::LibrarySectionHeader {

void paint(QPainter& painter, const QRect& bounds, const QString& title, int count, const Appearance& appearance,
           int leading) {
  if (title.isEmpty()) return;
  const QFont titleFont = Theme::font(13, Theme::FontWeight::semibold);
  const QFont countFont = Theme::digitsFont(13);
  const QFontMetricsF metrics(titleFont);
  // The label's bottom sits 8 points above the header's bottom.
  const double baseline = bounds.bottom() + 1 - 8 - QFontMetricsF(titleFont).descent();
  painter.setFont(titleFont);
  painter.setPen(Theme::textPrimary().resolve(appearance));
  const QString head = title + QStringLiteral(" · ");
  painter.drawText(QPointF(bounds.left() + leading, baseline), head);
  painter.setFont(countFont);
  painter.setPen(Theme::textTertiary().resolve(appearance));
  painter.drawText(QPointF(bounds.left() + leading + metrics.horizontalAdvance(head), baseline), QString::number(count));
}

QString accessibilityLabel(const QString& title, int count) {
  return title + QStringLiteral(", ") + Format::captureCount(count);
}

}  // namespace pictavo::LibrarySectionHeader
