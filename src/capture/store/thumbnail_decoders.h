#pragma once

#include "capture/store/background_operation.h"

#include <QImage>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <thread>
#include <vector>

class QSocketNotifier;

namespace pictavo {

// Decoding threads ten nice steps below the interface thread, which never waits for them: a lowered thread that
// is put off while it holds a lock leaves whoever waits for that lock asleep until it gets a core again. So the
// interface thread hands requests over with a lock it only tries, takes pictures back through a list the
// decoders push to without a lock, and frees nothing a decoder allocated (freeing a block takes the lock of the
// allocator's arena it came from, which its decoder holds while it allocates): it copies each picture into
// memory of its own and hands the decoded one back to the decoders to free.
class ThumbnailDecoders {
 public:
  // Made, read and freed on the main thread; a decoder only reads the request and writes the answer.
  struct Request {
    std::filesystem::path file;
    std::optional<int> maxPixelSize;
    std::shared_ptr<BackgroundOperation> operation;
    // The answer: the picture on the main thread, nothing when it could not be read or was cancelled.
    std::function<void(std::optional<QImage> image)> done;

   private:
    friend class ThumbnailDecoders;
    QImage decoded;        // allocated by a decoder, and freed by one
    bool toFree = false;  // back with a decoder only to free `decoded`
    Request* next = nullptr;
  };
  using Decode = std::function<std::optional<QImage>(const std::filesystem::path&, std::optional<int> maxPixelSize)>;

  ThumbnailDecoders(int threads, Decode decode);
  ~ThumbnailDecoders();
  ThumbnailDecoders(const ThumbnailDecoders&) = delete;
  ThumbnailDecoders& operator=(const ThumbnailDecoders&) = delete;

  // Main thread.
  void submit(std::unique_ptr<Request> request);
  // Held by a test to see that submit() does not wait for it.
  std::mutex& queueLockForTesting() { return queueLock_; }
  // Blocks until no request is queued or being decoded; the answers still come from the main loop.
  void waitForDone();

 private:
  void run();
  void flushWaiting();
  void handOverWaiting(std::unique_lock<std::mutex>& held);
  void takeAnswers();
  void answer(Request* request);
  void handOver(Request* request);

  const int threadCount_;
  const Decode decode_;
  std::vector<std::thread> threads_;

  // Handed over under `queueLock_`; the main thread only tries it, keeping what it could not hand over.
  std::mutex queueLock_;
  Request* queueHead_ = nullptr;
  Request* queueTail_ = nullptr;
  std::vector<Request*> waiting_;  // main thread only
  bool retryArmed_ = false;
  std::counting_semaphore<> queued_{0};
  bool stopping_ = false;

  // Decoded, newest first.
  std::atomic<Request*> answers_{nullptr};
  int wakeFd_ = -1;
  std::unique_ptr<QSocketNotifier> woken_;

  // Submitted and not yet decoded.
  std::atomic<int> outstanding_{0};
};

}  // namespace pictavo
