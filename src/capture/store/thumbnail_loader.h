#pragma once

#include "capture/store/background_operation.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace pictavo {

class ThumbnailDecoders;

// Decodes history pictures into a bounded memory cache (256 images, 48 MiB of pixels), in the background
// on request. Callers key a file by its path and the item's `updatedAt`, so a saved-again item misses, and its
// earlier pictures leave the cache.
class ThumbnailLoader {
 public:
  using Operation = BackgroundOperation;

  static constexpr int countLimit = 256;
  static constexpr std::int64_t costLimit = 50'331'648;

  ThumbnailLoader();
  ~ThumbnailLoader();
  static ThumbnailLoader& shared();

  std::optional<QImage> thumbnail(const std::filesystem::path& file, const QDateTime& modified);
  // Answers from the cache at once (no operation), else decodes on "Orbeni.Thumbnails" and calls back on the
  // main thread unless cancelled.
  std::shared_ptr<Operation> load(const std::filesystem::path& file, const QDateTime& modified,
                                  std::optional<int> maxPixelSize, std::function<void(std::optional<QImage>)> completion);
  static std::pair<std::optional<QImage>, std::int64_t> decodeImage(const std::filesystem::path& file,
                                                                   std::optional<int> maxPixelSize);
  static QString cacheKey(const std::filesystem::path& file, const QDateTime& modified, int maxPixelSize);

  int cachedCountForTesting();

 private:
  std::optional<QImage> cached(const QString& key);
  void insert(const QString& key, const std::filesystem::path& file, const QDateTime& modified, const QImage& image,
              std::int64_t cost);

  struct Slot {
    QString key;
    QString file;
    QDateTime modified;
    QImage image;
    std::int64_t cost;
  };
  std::mutex lock_;
  std::list<Slot> recent_;  // most recently used first
  std::unordered_map<QString, std::list<Slot>::iterator> slots_;
  std::unordered_multimap<QString, std::list<Slot>::iterator> byFile_;
  std::int64_t totalCost_ = 0;
  std::unique_ptr<ThumbnailDecoders> decoders_;
};

}  // namespace pictavo
