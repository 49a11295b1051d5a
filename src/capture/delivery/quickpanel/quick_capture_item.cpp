#include "capture/delivery/quickpanel/quick_capture_item.h"

#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"

#include <QFontMetricsF>
#include <QStringList>

#include <cmath>

namespace pictavo {

QString QuickCaptureItem::metaLine(const QFont& font, double width, const QDateTime& now) const {
  QStringList facts;
  if (isRecording) {
    facts << Format::duration(duration.value_or(0));
    if (byteCount) facts << Format::bytes(*byteCount);
  } else {
    facts << Format::pixelSize(pixelSize);
    if (saving) facts << *saving;
  }
  if (frameCount && *frameCount >= 2) facts << L10n::localized(QStringLiteral("%d frames"), {*frameCount});
  const QString separator = QStringLiteral(" · ");
  const QString full = (QStringList(facts) << Format::relativeTime(createdAt, now)).join(separator);
  if (facts.size() >= 2 && std::ceil(QFontMetricsF(font).horizontalAdvance(full)) + 4 > width)
    return facts.join(separator);
  return full;
}

}  // namespace pictavo
