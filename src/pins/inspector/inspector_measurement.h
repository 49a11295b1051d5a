#pragma once

#include "pins/inspector/pixel_measurement.h"

#include <QColor>
#include <QString>
#include <QUuid>

namespace pictavo {

// One committed measurement of the inspector's list, named after its kind until the user renames it.
struct InspectorMeasurement {
  QUuid id;
  QString name;
  PixelMeasurement measurement;
  QColor color;

  static InspectorMeasurement make(const PixelMeasurement& measurement);
  static QString defaultName(PixelMeasurement::Kind kind);
};

// The inspector's fixed colours, sRGB.
namespace InspectorPalette {
const QColor& line();   // #D6336C: horizontal and vertical measurements
const QColor& box();    // #1D4E9E: box measurements
const QColor& guide();  // #2F6FDB: the dashed guides
}  // namespace InspectorPalette

}  // namespace pictavo
