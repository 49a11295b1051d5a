#include "editor/window/panes/beautify_background_picture.h"

#include "foundation/image/pixel_budget.h"

#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace pictavo::BeautifyBackgroundPicture {

std::optional<QImage> decode(const std::filesystem::path& file) {
  QImageReader reader(QString::fromStdString(file.string()));
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (!size.isValid() || size.width() < 1 || size.height() < 1) return std::nullopt;
  const int longest = std::max(size.width(), size.height());
  if (longest > maximumSide) {
    const double f = double(maximumSide) / longest;
    reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * f))), std::max(1, int(std::lround(size.height() * f)))));
  }
  QImage image = PixelBudget::read(reader);
  if (image.isNull()) return std::nullopt;
  return image;
}

}  // namespace pictavo::BeautifyBackgroundPicture
