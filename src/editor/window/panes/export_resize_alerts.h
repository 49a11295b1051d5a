#pragma once

#include <QSizeF>

#include <functional>

class QWidget;

namespace pictavo {

class PaneAlert;

// The two alerts behind the crop part's "Resize…" and "Custom Width…"; each answers only on its first button.
namespace ExportResizeAlerts {

// The resize form; its "Resize" button is enabled only for an acceptable size, which then goes to `resize`.
PaneAlert* askResize(QWidget* window, QSizeF pixelSize, double pixelScale, std::function<void(QSizeF)> resize);
// The exported width in pixels; a number of at least 1 becomes a scale against the width at 100 %.
PaneAlert* askCustomWidth(QWidget* window, double exportWidth, double scale, std::function<void(double)> setScale);

}  // namespace ExportResizeAlerts
}  // namespace pictavo
