#include "pins/inspector/pixel_measurement.h"

#include "foundation/l10n/l10n.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

PixelMeasurement::Kind PixelMeasurement::kind() const {
  const double dx = std::abs(end.x() - start.x());
  const double dy = std::abs(end.y() - start.y());
  if (dy <= std::max(2.0, 0.2 * dx)) return Kind::horizontal;
  if (dx <= std::max(2.0, 0.2 * dy)) return Kind::vertical;
  return Kind::box;
}

int PixelMeasurement::width() const { return int(std::trunc(std::abs(end.x() - start.x()) * scale)); }

int PixelMeasurement::height() const { return int(std::trunc(std::abs(end.y() - start.y()) * scale)); }

QString PixelMeasurement::label() const {
  switch (kind()) {
    case Kind::horizontal: return L10n::localized(QStringLiteral("%d px"), {width()});
    case Kind::vertical: return L10n::localized(QStringLiteral("%d px"), {height()});
    case Kind::box: break;
  }
  return L10n::localized(QStringLiteral("%d × %d px"), {width(), height()});
}

QString PixelMeasurement::detail() const {
  // One decimal with a point whatever the locale.
  const QString distance =
      QString::number(std::hypot(end.x() - start.x(), end.y() - start.y()) * scale, 'f', 1);
  return L10n::localized(QStringLiteral("%d × %d px · distance %@ px"), {width(), height(), distance});
}

}  // namespace pictavo
