#include "annotate/image_layer.h"

#include "annotate/annotation_item.h"

#include <QBuffer>
#include <QCache>
#include <QImageReader>
#include <QImageWriter>

#include <mutex>

namespace pictavo::ImageLayer {

namespace {

bool looksLikePng(const QByteArray& bytes) {
  static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
  return bytes.startsWith(signature);
}

struct LayerImageCache {
  std::mutex mutex;
  // Cost is in kilobytes of decoded pixels; 256 MB in all.
  QCache<QString, QImage> images{262'144};
};

LayerImageCache& layerCache() {
  static LayerImageCache cache;
  return cache;
}

std::optional<QImage> decodePng(const QByteArray& bytes) {
  if (!pixelSize(bytes)) return std::nullopt;
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer, "png");
  reader.setAllocationLimit(0);
  QImage decoded = reader.read();
  if (decoded.isNull()) return std::nullopt;
  return decoded;
}

}  // namespace

std::optional<QSize> pixelSize(const QByteArray& bytes) {
  if (bytes.size() > maximumBytes || !looksLikePng(bytes)) return std::nullopt;
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer, "png");
  const QSize size = reader.size();
  if (!size.isValid() || size.width() < 1 || size.height() < 1 || size.width() > maximumSide ||
      size.height() > maximumSide)
    return std::nullopt;
  return size;
}

std::optional<QImage> image(const AnnotationItem& item) {
  if (!item.image || item.image->isEmpty()) return std::nullopt;
  const QString key = item.id.toString(QUuid::WithoutBraces) + QLatin1Char('-') + QString::number(item.image->size());
  auto& cache = layerCache();
  {
    std::lock_guard lock(cache.mutex);
    if (QImage* found = cache.images.object(key)) return *found;
  }
  auto decoded = decodePng(*item.image);
  if (!decoded) return std::nullopt;
  std::lock_guard lock(cache.mutex);
  const qsizetype cost = std::max<qsizetype>(1, decoded->sizeInBytes() / 1024);
  cache.images.insert(key, new QImage(*decoded), cost);
  return decoded;
}

std::optional<QByteArray> turnedData(const QByteArray& bytes, ImageTurn turn) {
  auto decoded = decodePng(bytes);
  if (!decoded) return std::nullopt;
  auto turned = ImageTurns::apply(turn, *decoded);
  if (!turned) return std::nullopt;
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(*turned)) return std::nullopt;
  return out;
}

}  // namespace pictavo::ImageLayer
