#pragma once

class QWidget;

namespace pictavo {

// Without a compositing manager a translucent window paints black around its rounded surface, so the export's
// floating windows are cut to their outline there.
namespace ExportWindowShape {

void roundTo(QWidget* window, double radius);

}  // namespace ExportWindowShape
}  // namespace pictavo
