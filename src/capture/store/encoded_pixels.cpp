#include "capture/store/encoded_pixels.h"

#include "platform/dispatch/dispatch_queue.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

namespace pictavo::EncodedPixels {
namespace {

struct Entry {
  QUuid id;
  std::uintptr_t png;
  QByteArray bytes;  // keeps the buffer, and so its address, alive
  QImage image;
  double kept;
};

struct Cache {
  std::mutex lock;
  std::vector<Entry> entries;
  std::function<double()> clock;
};

Cache& cache() {
  static Cache* instance = new Cache;  // lives until exit; the delayed prune may still reach it
  return *instance;
}

double uptime() {
  Cache& c = cache();
  {
    std::lock_guard guard(c.lock);
    if (c.clock) return c.clock();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::uintptr_t address(const QByteArray& png) { return reinterpret_cast<std::uintptr_t>(png.constData()); }

void dropExpired(std::vector<Entry>& entries, double now) {
  std::erase_if(entries, [now](const Entry& e) { return now - e.kept > keepSeconds; });
}

DispatchQueue& pruneQueue() {
  static DispatchQueue* queue = new DispatchQueue(QStringLiteral("Orbeni.EncodedPixels.prune"));
  return *queue;
}

}  // namespace

void store(const QImage& image, const QByteArray& png, const QUuid& id) {
  if (image.isNull() || qint64(image.width()) * image.height() > maxPixels || png.size() < 65) return;
  const double now = uptime();
  {
    Cache& c = cache();
    std::lock_guard guard(c.lock);
    dropExpired(c.entries, now);
    std::erase_if(c.entries, [&](const Entry& e) { return e.id == id; });
    c.entries.push_back(Entry{id, address(png), png, image, now});
    while (c.entries.size() > 2) c.entries.erase(c.entries.begin());
  }
  pruneQueue().asyncAfter(std::chrono::milliseconds(3100), [] { prune(); });
}

std::optional<QImage> image(const QUuid& id, const QByteArray& png) {
  const double now = uptime();
  Cache& c = cache();
  std::lock_guard guard(c.lock);
  for (const Entry& e : c.entries)
    if (e.id == id && e.png == address(png) && now - e.kept <= keepSeconds) return e.image;
  return std::nullopt;
}

void prune() {
  const double now = uptime();
  Cache& c = cache();
  std::lock_guard guard(c.lock);
  dropExpired(c.entries, now);
}

void setClockForTesting(std::function<double()> clock) {
  Cache& c = cache();
  std::lock_guard guard(c.lock);
  c.clock = std::move(clock);
}

int countForTesting() {
  Cache& c = cache();
  std::lock_guard guard(c.lock);
  return static_cast<int>(c.entries.size());
}

}  // namespace pictavo::EncodedPixels
