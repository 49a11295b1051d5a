#include "capture/store/thumbnail_decoders.h"

#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/thread_priority.h"

#include <QSocketNotifier>
#include <QTimer>

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace pictavo {
namespace {

// The picture in memory of the calling thread's own: new pixels, a colour table of its own, and none of the
// decoded picture's text. A colour space read from a profile in the file stays shared with the decoded one.
QImage ownCopy(const QImage& decoded) {
  QImage made(decoded.size(), decoded.format());
  if (made.isNull()) return made;
  const qsizetype row = std::min(made.bytesPerLine(), decoded.bytesPerLine());
  for (int y = 0; y < decoded.height(); ++y) std::memcpy(made.scanLine(y), decoded.constScanLine(y), std::size_t(row));
  if (decoded.colorCount() > 0) {
    const QList<QRgb> table = decoded.colorTable();
    made.setColorTable(QList<QRgb>(table.cbegin(), table.cend()));
  }
  made.setColorSpace(decoded.colorSpace());
  return made;
}

}  // namespace

ThumbnailDecoders::ThumbnailDecoders(int threads, Decode decode)
    : threadCount_(std::max(threads, 1)), decode_(std::move(decode)), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ThumbnailDecoders::~ThumbnailDecoders() {
  {
    std::lock_guard guard(queueLock_);
    stopping_ = true;
  }
  queued_.release(std::ptrdiff_t(threads_.size()));
  for (std::thread& thread : threads_) thread.join();
  // Nothing runs now: what was left is only freed.
  for (Request* request = queueHead_; request;) delete std::exchange(request, request->next);
  for (Request* request : waiting_) delete request;
  for (Request* request = answers_.exchange(nullptr); request;) delete std::exchange(request, request->next);
  woken_.reset();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void ThumbnailDecoders::submit(std::unique_ptr<Request> request) {
  if (!woken_) {
    woken_ = std::make_unique<QSocketNotifier>(wakeFd_, QSocketNotifier::Read);
    QObject::connect(woken_.get(), &QSocketNotifier::activated, woken_.get(), [this] { takeAnswers(); });
  }
  if (threads_.empty())
    for (int i = 0; i < threadCount_; ++i) threads_.emplace_back([this] { run(); });
  ++outstanding_;
  handOver(request.release());
}

void ThumbnailDecoders::handOver(Request* request) {
  waiting_.push_back(request);
  flushWaiting();
}

void ThumbnailDecoders::flushWaiting() {
  std::unique_lock guard(queueLock_, std::try_to_lock);
  if (!guard.owns_lock()) {
    // A decoder holds it, perhaps put off by the scheduler: this turn does not wait for it.
    if (!std::exchange(retryArmed_, true))
      QTimer::singleShot(1, woken_.get(), [this] {
        retryArmed_ = false;
        if (!waiting_.empty()) flushWaiting();
      });
    return;
  }
  handOverWaiting(guard);
}

void ThumbnailDecoders::handOverWaiting(std::unique_lock<std::mutex>& held) {
  for (Request* request : waiting_) {
    request->next = nullptr;
    (queueTail_ ? queueTail_->next : queueHead_) = request;
    queueTail_ = request;
  }
  held.unlock();
  queued_.release(std::ptrdiff_t(waiting_.size()));
  waiting_.clear();
}

void ThumbnailDecoders::run() {
  ThreadPriority::lowerCurrentThread();
  ::pthread_setname_np(::pthread_self(), DispatchQueue::threadName(QStringLiteral("Orbeni.Thumbnails")).c_str());
  for (;;) {
    queued_.acquire();
    Request* request = nullptr;
    {
      std::lock_guard guard(queueLock_);
      if (stopping_) return;
      request = queueHead_;
      if (!request) continue;
      queueHead_ = request->next;
      if (!queueHead_) queueTail_ = nullptr;
    }
    const bool freeing = request->toFree;
    if (freeing) {
      request->decoded = QImage();
    } else if (!request->operation || !request->operation->isCancelled()) {
      if (std::optional<QImage> image = decode_(request->file, request->maxPixelSize); image && !image->isNull())
        request->decoded = std::move(*image);
    }
    request->next = answers_.load(std::memory_order_relaxed);
    while (!answers_.compare_exchange_weak(request->next, request, std::memory_order_release,
                                           std::memory_order_relaxed)) {
    }
    const std::uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
    // The request may be gone already: only what was read before.
    if (!freeing && --outstanding_ == 0) outstanding_.notify_all();
  }
}

void ThumbnailDecoders::takeAnswers() {
  std::uint64_t count = 0;
  (void)!::read(wakeFd_, &count, sizeof count);
  // Newest first as pushed: answered in the order decoded.
  Request* reversed = nullptr;
  for (Request* request = answers_.exchange(nullptr, std::memory_order_acquire); request;) {
    Request* next = request->next;
    request->next = reversed;
    reversed = request;
    request = next;
  }
  while (reversed) answer(std::exchange(reversed, reversed->next));
}

void ThumbnailDecoders::answer(Request* request) {
  if (request->toFree) {
    delete request;
    return;
  }
  const bool cancelled = request->operation && request->operation->isCancelled();
  const auto done = std::move(request->done);
  std::optional<QImage> image;
  if (request->decoded.isNull()) {
    delete request;
  } else {
    if (!cancelled) image = ownCopy(request->decoded);
    request->toFree = true;
    handOver(request);
  }
  if (!cancelled && done) done(std::move(image));
}

void ThumbnailDecoders::waitForDone() {
  if (!waiting_.empty()) {
    std::unique_lock guard(queueLock_);
    handOverWaiting(guard);
  }
  for (int left = outstanding_.load(); left > 0; left = outstanding_.load()) outstanding_.wait(left);
}

}  // namespace pictavo
