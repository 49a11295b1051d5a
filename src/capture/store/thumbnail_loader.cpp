#include "capture/store/thumbnail_loader.h"

#include "capture/store/history_files.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/thread_priority.h"
#include "platform/dispatch/usable_cores.h"
#include "platform/json/json_qt.h"

#include <QImageReader>
#include <QLocale>
#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <vector>

namespace pictavo {

ThumbnailLoader::ThumbnailLoader() : queue_(std::make_unique<QThreadPool>()) {
  // A decoder that holds a core, however far down, ends its turn before the interface thread gets that core:
  // with one core left to the interface, a scrolled frame never waits for one.
  queue_->setMaxThreadCount(std::min(coresBesideTheInterface(), 3));
  queue_->setObjectName(QStringLiteral("Orbeni.Thumbnails"));
}

ThumbnailLoader::~ThumbnailLoader() { queue_->waitForDone(); }

ThumbnailLoader& ThumbnailLoader::shared() {
  static ThumbnailLoader* loader = [] {
    auto* made = new ThumbnailLoader;
    // Decodes still running when the application object goes away would use image plugins Qt unloads then.
    qAddPostRoutine([] { shared().queue_->waitForDone(); });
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
  queue_->start([this, operation, key, file, modified, maxPixelSize, completion = std::move(completion)]() mutable {
    // Decodes below the interface thread: on a busy machine a scrolled frame gets its core back before the
    // decodes it started. Once per pool thread.
    thread_local const bool lowered = (ThreadPriority::lowerCurrentThread(), true);
    (void)lowered;
    if (operation->isCancelled()) return;
    auto [image, cost] = decodeImage(file, maxPixelSize);
    // Filed by the interface thread, which reads the cache on every paint: a decoder, below it in priority, that
    // stalled inside the cache's lock left scrolled frames asleep on it.
    MainQueue::async([this, life = std::weak_ptr<char>(life_), operation, key, file, modified, image = std::move(image),
                      cost, completion = std::move(completion)]() mutable {
      if (image && !life.expired()) insert(key, file, modified, *image, cost);
      if (!operation->isCancelled()) completion(std::move(image));
    });
  });
  return operation;
}

int ThumbnailLoader::cachedCountForTesting() {
  std::lock_guard guard(lock_);
  return int(recent_.size());
}

}  // namespace pictavo
