#include "editor/window/editor_zoom.h"

#include <algorithm>
#include <cmath>

namespace pictavo::EditorZoom {

double clamp(double magnification) { return std::clamp(magnification, minimum, maximum); }

double stepIn(double magnification) {
  for (double step : ladder) {
    if (step > magnification + tolerance) return step;
  }
  return maximum;
}

double stepOut(double magnification) {
  for (auto it = ladder.rbegin(); it != ladder.rend(); ++it) {
    if (*it < magnification - tolerance) return *it;
  }
  return minimum;
}

std::optional<double> fit(QSizeF view, QSizeF canvas) {
  if (view.width() <= 80 || view.height() <= 80 || canvas.width() <= 0 || canvas.height() <= 0) return std::nullopt;
  const double zoom = std::min({1.0, (view.width() - 64) / canvas.width(), (view.height() - 104) / canvas.height()});
  return std::max(zoom, minimum);
}

QString label(double magnification) {
  return QStringLiteral("%1%").arg(static_cast<long long>(std::round(magnification * 100)));
}

}  // namespace pictavo::EditorZoom
