#include "annotate/image_layer.h"

#include "annotate/annotation_item.h"
#include "foundation/format/rounding.h"
#include "foundation/image/pixel_budget.h"

#include <QBuffer>
#include <QFile>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>
#include <QCache>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace pictavo::ImageLayer {

namespace {

bool looksLikePng(const QByteArray& bytes) {
  static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
  return bytes.startsWith(signature);
}

// A decoded layer with the bytes it came from. Holding the bytes keeps their buffer alive, so the same buffer
// address always means the same content and a hit needs no comparison; another buffer is compared in full.
struct LayerImageEntry {
  QByteArray bytes;
  QImage image;
};

struct LayerImageCache {
  std::mutex mutex;
  // Cost is in kilobytes of decoded pixels; 256 MB in all.
  QCache<QString, LayerImageEntry> images{262'144};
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
  QImage decoded = PixelBudget::read(reader);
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
  // Matched on the content: a changed picture of the same byte count must not show the old one.
  const QString key = item.id.toString(QUuid::WithoutBraces);
  auto& cache = layerCache();
  {
    std::lock_guard lock(cache.mutex);
    if (LayerImageEntry* found = cache.images.object(key);
        found && found->bytes.size() == item.image->size() &&
        (found->bytes.constData() == item.image->constData() || found->bytes == *item.image))
      return found->image;
  }
  auto decoded = decodePng(*item.image);
  if (!decoded) return std::nullopt;
  std::lock_guard lock(cache.mutex);
  const qsizetype cost = std::max<qsizetype>(1, (decoded->sizeInBytes() + item.image->size()) / 1024);
  cache.images.insert(key, new LayerImageEntry{*item.image, *decoded}, cost);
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

namespace {

QByteArray pngBytes(const QImage& image) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) return {};
  return out;
}

}  // namespace

std::optional<QByteArray> normalized(const QByteArray& bytes) {
  if (bytes.size() > maximumBytes || bytes.isEmpty()) return std::nullopt;
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (!size.isValid() || size.width() < 1 || size.height() < 1) return std::nullopt;
  const bool upright = reader.transformation() == QImageIOHandler::TransformationNone;
  const int longest = std::max(size.width(), size.height());
  if (upright && longest <= maximumSide && reader.format() == "png") return bytes;
  // Decoded at the stored bound, never whole: the header's size may be far beyond what memory holds.
  if (longest > maximumSide) {
    const double f = double(maximumSide) / longest;
    reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * f))),
                               std::max(1, int(std::lround(size.height() * f)))));
  }
  const QImage image = PixelBudget::read(reader);
  if (image.isNull()) return std::nullopt;
  QByteArray png = pngBytes(image);
  if (png.isEmpty()) return std::nullopt;
  return png;
}

std::optional<QByteArray> readFile(const std::filesystem::path& path) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const qint64 size = file.size();
  if (size < 0 || size > maximumBytes) return std::nullopt;
  // One byte more than allowed tells a file that grew meanwhile.
  QByteArray bytes = file.read(maximumBytes + 1);
  if (bytes.size() > maximumBytes) return std::nullopt;
  return normalized(bytes);
}

// Files count as pictures by their type, as a file manager names it, whatever they hold.
bool isImageFile(const QUrl& url) {
  if (!url.isLocalFile()) return false;
  static const QMimeDatabase database;
  return database.mimeTypeForFile(url.toLocalFile(), QMimeDatabase::MatchExtension)
      .name()
      .startsWith(QLatin1String("image/"));
}

bool canRead(const QMimeData& data) {
  for (const QUrl& url : data.urls())
    if (isImageFile(url)) return true;
  return data.hasFormat(QStringLiteral("image/png")) || data.hasFormat(QStringLiteral("image/tiff"));
}

std::vector<QByteArray> read(const QMimeData& data) {
  std::vector<QByteArray> pictures;
  std::vector<QString> files;
  for (const QUrl& url : data.urls())
    if (isImageFile(url)) files.push_back(url.toLocalFile());
  if (!files.empty()) {
    for (std::size_t i = 0; i < files.size() && i < std::size_t(maximumFiles); ++i)
      if (auto picture = readFile(files[i].toStdString())) pictures.push_back(*picture);
    return pictures;
  }
  if (auto png = normalized(data.data(QStringLiteral("image/png")))) return {*png};
  if (auto tiff = normalized(data.data(QStringLiteral("image/tiff")))) return {*tiff};
  return pictures;
}

std::optional<AnnotationItem> makeItem(const QByteArray& data, double pixelScale, QSizeF bound, QPointF center) {
  const auto pixels = pixelSize(data);
  if (!pixels) return std::nullopt;
  const double naturalW = pixelScale >= 1 ? pixels->width() / pixelScale : pixels->width();
  const double naturalH = pixels->height() / std::max(pixelScale, 1.0);
  const double f = std::min({1.0, bound.width() / naturalW, bound.height() / naturalH});
  const double w = std::max(minimumLayerSide, double(roundAway(naturalW * f)));
  const double h = std::max(minimumLayerSide, double(roundAway(naturalH * f)));
  const QPointF start(roundAway(center.x() - w / 2), roundAway(center.y() - h / 2));
  AnnotationItem item(AnnotationTool::image, RgbaColor::fromRgb(0xFFFFFF), StrokeSize::medium, start,
                      start + QPointF(w, h));
  item.image = data;
  return item;
}

}  // namespace pictavo::ImageLayer
