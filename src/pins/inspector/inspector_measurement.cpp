#include "pins/inspector/inspector_measurement.h"

#include "foundation/l10n/l10n.h"

namespace pictavo {

InspectorMeasurement InspectorMeasurement::make(const PixelMeasurement& measurement) {
  const PixelMeasurement::Kind kind = measurement.kind();
  return {QUuid::createUuid(), defaultName(kind), measurement,
          kind == PixelMeasurement::Kind::box ? InspectorPalette::box() : InspectorPalette::line()};
}

QString InspectorMeasurement::defaultName(PixelMeasurement::Kind kind) {
  switch (kind) {
    case PixelMeasurement::Kind::horizontal: return L10n::localized(QStringLiteral("Width"));
    case PixelMeasurement::Kind::vertical: return L10n::localized(QStringLiteral("Height"));
    case PixelMeasurement::Kind::box: break;
  }
  return L10n::localized(QStringLiteral("Area"));
}

namespace InspectorPalette {
const QColor& line() {
  static const QColor color(0xD6, 0x33, 0x6C);
  return color;
}
const QColor& box() {
  static const QColor color(0x1D, 0x4E, 0x9E);
  return color;
}
const QColor& guide() {
  static const QColor color(0x2F, 0x6F, 0xDB);
  return color;
}
}  // namespace InspectorPalette

}  // namespace pictavo
