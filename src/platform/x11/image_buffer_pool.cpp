#include "platform/x11/image_buffer_pool.h"

#include <sys/mman.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace pictavo::x11 {

namespace {

std::size_t pageRounded(std::size_t bytes) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

}  // namespace

// Shared with every picture handed out, so a picture that outlives the pool still has somewhere to go back to.
struct ImageBufferPool::State {
  using Clock = std::chrono::steady_clock;
  struct Buffer {
    void* address = nullptr;
    std::size_t bytes = 0;
    Clock::time_point freed;
  };

  Limits limits;
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::vector<Buffer> free;  // oldest first
  std::size_t inUse = 0;
  bool stopping = false;
  std::thread reaper;

  struct Lease {
    std::shared_ptr<State> state;
    Buffer buffer;
  };

  Buffer take(std::size_t bytes) {
    {
      std::lock_guard lock(mutex);
      // The smallest free buffer that fits without wasting more than half of itself.
      auto best = free.end();
      for (auto it = free.begin(); it != free.end(); ++it) {
        if (it->bytes >= bytes && it->bytes / 2 <= bytes && (best == free.end() || it->bytes < best->bytes)) best = it;
      }
      if (best != free.end()) {
        Buffer buffer = *best;
        free.erase(best);
        ++inUse;
        return buffer;
      }
    }
    const std::size_t mapped = pageRounded(bytes);
    void* address = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED) return {};
    std::lock_guard lock(mutex);
    ++inUse;
    return {address, mapped, {}};
  }

  void giveBack(Buffer buffer) {
    std::lock_guard lock(mutex);
    --inUse;
    buffer.freed = Clock::now();
    free.push_back(buffer);
    if (stopping) {
      unmapBeyond(0);
      return;
    }
    if (!reaper.joinable()) {
      reaper = std::thread([this] { reap(); });
    }
    changed.notify_one();
  }

  // Unmaps the oldest free buffers until at most `count` are left; the mutex is held.
  void unmapBeyond(std::size_t count) {
    while (free.size() > count) {
      ::munmap(free.front().address, free.front().bytes);
      free.erase(free.begin());
    }
  }

  // Unmapping is left to this thread, so a picture dropped on the interface thread costs no page freeing there.
  void reap() {
    ::pthread_setname_np(::pthread_self(), "image-buffers");
    std::unique_lock lock(mutex);
    while (!stopping) {
      unmapBeyond(limits.kept);
      const Clock::time_point now = Clock::now();
      while (!free.empty() && free.front().freed + limits.idle <= now) {
        ::munmap(free.front().address, free.front().bytes);
        free.erase(free.begin());
      }
      if (free.empty()) changed.wait(lock);
      else changed.wait_until(lock, free.front().freed + limits.idle);
    }
  }

  static void cleanup(void* info) {
    auto* lease = static_cast<Lease*>(info);
    lease->state->giveBack(lease->buffer);
    delete lease;
  }
};

ImageBufferPool::ImageBufferPool(Limits limits) : state_(std::make_shared<State>()) { state_->limits = limits; }

ImageBufferPool::~ImageBufferPool() {
  std::thread reaper;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->unmapBeyond(0);
    reaper = std::move(state_->reaper);
    state_->changed.notify_all();
  }
  if (reaper.joinable()) reaper.join();
}

QImage ImageBufferPool::image(QSize size, QImage::Format format) {
  if (size.isEmpty()) return {};
  const int depth = QImage::toPixelFormat(format).bitsPerPixel();
  const qsizetype stride = (qsizetype(size.width()) * depth + 31) / 32 * 4;
  if (stride > std::numeric_limits<qsizetype>::max() / size.height()) return {};
  const auto bytes = static_cast<std::size_t>(stride * size.height());
  if (bytes < state_->limits.smallest) return QImage(size, format);
  const State::Buffer buffer = state_->take(bytes);
  if (!buffer.address) return QImage(size, format);
  auto* lease = new State::Lease{state_, buffer};
  QImage image(static_cast<uchar*>(buffer.address), size.width(), size.height(), stride, format, &State::cleanup,
               lease);
  if (image.isNull()) {
    State::cleanup(lease);
    return QImage(size, format);
  }
  return image;
}

std::size_t ImageBufferPool::freeBuffers() const {
  std::lock_guard lock(state_->mutex);
  return state_->free.size();
}

std::size_t ImageBufferPool::buffersInUse() const {
  std::lock_guard lock(state_->mutex);
  return state_->inUse;
}

ImageBufferPool& ImageBufferPool::grabs() {
  // Never destroyed: pictures may be dropped on any thread until the very end.
  static auto* pool = new ImageBufferPool(Limits{});
  return *pool;
}

}  // namespace pictavo::x11
