#include "foundation/widgets/symbols/symbol_image.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace pictavo {
namespace {

QString symbolPath(const QString& name) { return QStringLiteral(":/pictavo/symbols/") + name + ".svg"; }

// Stroke width on the 24-unit grid for each font weight, so symbols sit with text of the same weight.
double strokeWidthFor(double weight) {
  using namespace Theme::FontWeight;
  if (weight <= light) return 1.4;
  if (weight <= regular) return 1.7;
  if (weight <= medium) return 1.9;
  if (weight <= semibold) return 2.15;
  if (weight <= bold) return 2.4;
  return 2.7;
}

// The glyph as an alpha mask: black ink opaque, white ink (holes) transparent.
QImage renderMask(const QString& name, double weight, int pixelSide) {
  QFile file(symbolPath(name));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray svg = file.readAll();
  svg.replace(QByteArrayLiteral("stroke-width=\"2\""),
              QStringLiteral("stroke-width=\"%1\"").arg(strokeWidthFor(weight)).toUtf8());
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) return {};
  QImage image(pixelSide, pixelSide, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixelSide, pixelSide));
  }
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = line[x];
      const int ink = 255 - qGray(p);
      line[x] = qRgba(0, 0, 0, qAlpha(p) * ink / 255);
    }
  }
  return image;
}

struct MaskKey {
  QString name;
  double weight;
  int side;
  bool operator==(const MaskKey&) const = default;
};
size_t qHash(const MaskKey& key, size_t seed = 0) { return qHashMulti(seed, key.name, key.weight, key.side); }

QImage cachedMask(const QString& name, double weight, int pixelSide) {
  static QMutex mutex;
  static QHash<MaskKey, QImage> cache;
  const MaskKey key{name, weight, pixelSide};
  QMutexLocker lock(&mutex);
  if (auto found = cache.constFind(key); found != cache.constEnd()) return *found;
  QImage mask = renderMask(name, weight, pixelSide);
  if (cache.size() < 1024) cache.insert(key, mask);
  return mask;
}

}  // namespace

bool hasSymbol(const QString& name) { return !name.isEmpty() && QFile::exists(symbolPath(name)); }

std::optional<SymbolImage> symbolImage(const QString& name, const std::optional<QString>& description,
                                       double pointSize, double weight) {
  if (!hasSymbol(name) || !(pointSize > 0)) return std::nullopt;
  SymbolImage image;
  image.name_ = name;
  image.description_ = description.value_or(QString());
  image.pointSize_ = pointSize;
  image.weight_ = weight;
  return image;
}

QSizeF SymbolImage::size() const {
  // A glyph is a little taller than the cap height of text at the same point size.
  const double side = std::ceil(pointSize_ * 1.25);
  return {side, side};
}

QImage SymbolImage::rendered(const QColor& tint, qreal devicePixelRatio) const {
  const int side = int(std::ceil(size().width() * devicePixelRatio));
  QImage image = tinted(cachedMask(name_, weight_, side), tint);
  image.setDevicePixelRatio(devicePixelRatio);
  return image;
}

void SymbolImage::draw(QPainter& painter, QPointF topLeft, const QColor& tint) const {
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  painter.drawImage(QRectF(topLeft, size()), rendered(tint, ratio));
}

QImage tinted(const QImage& image, const QColor& color) {
  if (image.isNull()) return image;
  QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&result);
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(result.rect(), color);
  return result;
}

}  // namespace pictavo
