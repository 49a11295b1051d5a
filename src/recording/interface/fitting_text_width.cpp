#include "recording/interface/fitting_text_width.h"

#include <QFontMetricsF>
#include <QLabel>

#include <cmath>

namespace pictavo {

double fittingTextWidth(const QLabel* label) {
  if (!label) return 4;
  return std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text())) + 4;
}

}  // namespace pictavo
