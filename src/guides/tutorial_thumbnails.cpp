#include "guides/tutorial_thumbnails.h"

#include "guides/tutorial_document.h"
#include "guides/tutorial_style.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QHash>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <mutex>

namespace pictavo {
namespace {

constexpr qsizetype renderedLimit = 400;
constexpr qsizetype decodedCost = 67'108'864;

QHash<QString, QImage>& renderedCache() {
  static QHash<QString, QImage> cache;
  return cache;
}

constexpr std::size_t decodedCount = 24;

// At most 24 pictures and 64 MiB, the oldest going first.
struct DecodedCache {
  std::mutex lock;
  QCache<QString, QImage> images{decodedCost};
  std::deque<QString> order;
};

DecodedCache& decodedCache() {
  static DecodedCache cache;
  return cache;
}

QString renderedKey(const TutorialStep& step, const QColor& markerColor) {
  QString key = step.imageIdentity() + QStringLiteral("|%1,%2|").arg(step.clickPoint.x()).arg(step.clickPoint.y());
  for (const QRectF& r : step.redactions) key += QStringLiteral("%1,%2,%3,%4;").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
  return key + QLatin1Char('|') + markerColor.name(QColor::HexArgb);
}

QString decodedKey(const TutorialStep& step, int maxPixelSize) {
  return step.imageIdentity() + QLatin1Char('|') + QString::number(maxPixelSize);
}

QSize scaledToFit(QSize size, int maxPixelSize) {
  const int longSide = std::max(size.width(), size.height());
  if (longSide <= maxPixelSize) return size;
  const double scale = double(maxPixelSize) / longSide;
  return {std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale))};
}

}  // namespace

namespace TutorialThumbnails {

QImage cachedImage(const TutorialStep& step, int maxPixelSize) {
  DecodedCache& cache = decodedCache();
  std::lock_guard guard(cache.lock);
  const QImage* found = cache.images.object(decodedKey(step, maxPixelSize));
  return found ? *found : QImage();
}

QImage decodedImage(const TutorialStep& step, int maxPixelSize) {
  const QString key = decodedKey(step, maxPixelSize);
  if (QImage found = cachedImage(step, maxPixelSize); !found.isNull()) return found;
  DecodedCache& cache = decodedCache();
  QByteArray data = step.imagePNG;
  QBuffer buffer(&data);
  QImageReader reader(&buffer, "png");
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return {};
  reader.setScaledSize(scaledToFit(size, maxPixelSize));
  QImage image = reader.read();
  if (image.isNull()) return {};
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const qsizetype cost = image.sizeInBytes();
  if (cost > decodedCost) return image;
  std::lock_guard guard(cache.lock);
  cache.images.insert(key, new QImage(image), cost);
  cache.order.push_back(key);
  while (cache.order.size() > decodedCount) {
    const QString oldest = std::move(cache.order.front());
    cache.order.pop_front();
    if (std::find(cache.order.begin(), cache.order.end(), oldest) == cache.order.end()) cache.images.remove(oldest);
  }
  return image;
}

QImage downscaled(const QImage& image) {
  if (image.isNull()) return {};
  const int longSide = std::max(image.width(), image.height());
  const double scale = std::min(double(maxPixels) / std::max(longSide, 1), 1.0);
  const QSize size(std::max(1, int(image.width() * scale)), std::max(1, int(image.height() * scale)));
  return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage drawnImage(const TutorialStep& step, const QColor& markerColor) {
  return renderedCache().value(renderedKey(step, markerColor));
}

QThreadPool& decodePool() {
  static QThreadPool* pool = [] {
    auto* made = new QThreadPool(QCoreApplication::instance());
    made->setObjectName(QStringLiteral("Orbeni.GuidePreviews"));
    made->setMaxThreadCount(2);
    return made;
  }();
  return *pool;
}

Decode decodeInBackground(const TutorialStep& step, int maxPixelSize, QObject* receiver, std::function<void(QImage)> done) {
  // Each request outranks every earlier one: the row or step just asked for comes first.
  static int order = 0;
  order = order == std::numeric_limits<int>::max() ? 0 : order + 1;
  Decode decode;
  decode.cancelled_ = std::make_shared<std::atomic<bool>>(false);
  QPointer<QObject> target(receiver);
  decodePool().start(
      [step, maxPixelSize, target, done = std::move(done), cancelled = decode.cancelled_] {
        if (*cancelled) return;
        QImage picture = decodedImage(step, maxPixelSize);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target, done, cancelled, picture = std::move(picture)] {
              if (target && !*cancelled) done(picture);
            },
            Qt::QueuedConnection);
      },
      order);
  return decode;
}

QImage image(const TutorialStep& step, const QColor& markerColor, const std::optional<QImage>& thumbnail) {
  const QString key = renderedKey(step, markerColor);
  QHash<QString, QImage>& cache = renderedCache();
  if (const auto found = cache.constFind(key); found != cache.constEnd()) return *found;
  QImage picture = thumbnail ? thumbnail->convertToFormat(QImage::Format_ARGB32_Premultiplied)
                             : decodedImage(step, maxPixels);
  if (picture.isNull()) return {};
  // Step geometry is y-up from the bottom-left corner; the picture is y-down.
  const double scale = picture.width() / std::max(step.logicalSize.width(), 1.0);
  const double h = picture.height();
  {
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const QRectF& r : step.redactions)
      painter.fillRect(QRectF(r.x() * scale, h - (r.y() + r.height()) * scale, r.width() * scale, r.height() * scale),
                       TutorialStyle::redactionFill());
    painter.setPen(QPen(markerColor, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(step.clickPoint.x() * scale, h - step.clickPoint.y() * scale), 7, 7);
  }
  if (cache.size() > renderedLimit) cache.clear();
  cache.insert(key, picture);
  return picture;
}

}  // namespace TutorialThumbnails
}  // namespace pictavo
