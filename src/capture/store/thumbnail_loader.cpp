#include "capture/store/thumbnail_loader.h"

#include "capture/store/history_files.h"
#include "capture/store/thumbnail_decoders.h"
#include "platform/dispatch/usable_cores.h"
#include "platform/json/json_qt.h"

#include <QImageReader>
#include <QLocale>
#include <QCoreApplication>

#include <algorithm>
#include <vector>

namespace pictavo {

// A decoder that holds a core, however far down, ends its turn before the interface thread gets that core: with one
// core left to the interface, a scrolled frame never waits for one.
ThumbnailLoader::ThumbnailLoader()
    : decoders_(std::make_unique<ThumbnailDecoders>(
          std::min(coresBesideTheInterface(), 3),
          [](const std::filesystem::path& file, std::optional<int> maxPixelSize) {
            return decodeImage(file, maxPixelSize).first;
          })) {}

ThumbnailLoader::~ThumbnailLoader() { decoders_->waitForDone(); }

ThumbnailLoader& ThumbnailLoader::shared() {
  static ThumbnailLoader* loader = [] {
    auto* made = new ThumbnailLoader;
    // Decodes still running when the application object goes away would use image plugins Qt unloads then.
    qAddPostRoutine([] { shared().decoders_->waitForDone(); });
    return made;
  }();
  return *loader;
}

QString ThumbnailLoader::cacheKey(const std::filesystem::path& file, const QDateTime& modified, int maxPixelSize) {
  const double seconds = json::secondsSinceReferenceDate(modified);
  return QString::fromStdString(file.string()) + u'|' + QString::number(seconds, 'g', QLocale::FloatingPointShortest) + u'|' +
         QString::number(maxPixelSize);
}

std::pair<std::optional<QImage>, std::int64_t> ThumbnailLoader::decodeImage(const std::filesystem::path& file,
                                                                            std::optional<int> maxPixelSize) {
  QImage image = HistoryFiles::readImage(file, [maxPixelSize](QImageReader& reader) {
    if (!maxPixelSize) return;
    // Made from the full picture, upright, its longer side at most the size asked for.
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
    if (size.isValid() && std::max(size.width(), size.height()) > *maxPixelSize) {
      const QSize bounded = size.scaled(*maxPixelSize, *maxPixelSize, Qt::KeepAspectRatio);
      reader.setScaledSize(reader.transformation() & QImageIOHandler::TransformationRotate90 ? bounded.transposed()
                                                                                              : bounded);
    }
  });
  if (image.isNull()) return {std::nullopt, 0};
  const std::int64_t cost = std::int64_t(image.bytesPerLine()) * image.height();
  return {std::move(image), cost};
}

std::optional<QImage> ThumbnailLoader::cached(const QString& key) {
  std::lock_guard guard(lock_);
  const auto found = slots_.find(key);
  if (found == slots_.end()) return std::nullopt;
  recent_.splice(recent_.begin(), recent_, found->second);
  return found->second->image;
}

void ThumbnailLoader::insert(const QString& key, const std::filesystem::path& file, const QDateTime& modified,
                             const QImage& image, std::int64_t cost) {
  const QString path = QString::fromStdString(file.string());
  std::lock_guard guard(lock_);
  const auto drop = [&](std::list<Slot>::iterator slot) {
    totalCost_ -= slot->cost;
    slots_.erase(slot->key);
    for (auto [at, end] = byFile_.equal_range(slot->file); at != end; ++at)
      if (at->second == slot) {
        byFile_.erase(at);
        break;
      }
    recent_.erase(slot);
  };
  // The same key again, or the file's pictures of another date: the file was saved over, and nothing asks
  // for them any more, but they would hold their pixels until pushed out.
  std::vector<std::list<Slot>::iterator> stale;
  for (auto [at, end] = byFile_.equal_range(path); at != end; ++at)
    if (at->second->key == key || at->second->modified != modified) stale.push_back(at->second);
  for (auto slot : stale) drop(slot);
  recent_.push_front(Slot{key, path, modified, image, cost});
  slots_[key] = recent_.begin();
  byFile_.emplace(path, recent_.begin());
  totalCost_ += cost;
  while (!recent_.empty() && (int(recent_.size()) > countLimit || totalCost_ > costLimit)) drop(std::prev(recent_.end()));
}

std::optional<QImage> ThumbnailLoader::thumbnail(const std::filesystem::path& file, const QDateTime& modified) {
  const QString key = cacheKey(file, modified, 0);
  if (auto hit = cached(key)) return hit;
  auto [image, cost] = decodeImage(file, std::nullopt);
  if (image) insert(key, file, modified, *image, cost);
  return image;
}

std::shared_ptr<ThumbnailLoader::Operation> ThumbnailLoader::load(const std::filesystem::path& file,
                                                                  const QDateTime& modified,
                                                                  std::optional<int> maxPixelSize,
                                                                  std::function<void(std::optional<QImage>)> completion) {
  const QString key = cacheKey(file, modified, maxPixelSize.value_or(0));
  if (auto hit = cached(key)) {
    completion(std::move(hit));
    return nullptr;
  }
  auto operation = std::make_shared<Operation>();
  auto request = std::make_unique<ThumbnailDecoders::Request>();
  request->file = file;
  request->maxPixelSize = maxPixelSize;
  request->operation = operation;
  // Filed by the interface thread, which reads the cache on every paint, so no decoder ever takes its lock.
  request->done = [this, key, file, modified, completion = std::move(completion)](std::optional<QImage> image) {
    if (image) insert(key, file, modified, *image, std::int64_t(image->bytesPerLine()) * image->height());
    completion(std::move(image));
  };
  decoders_->submit(std::move(request));
  return operation;
}

int ThumbnailLoader::cachedCountForTesting() {
  std::lock_guard guard(lock_);
  return int(recent_.size());
}

}  // namespace pictavo
