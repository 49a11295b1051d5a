#pragma once

#include "platform/dispatch/dispatch_queue.h"

#include <QString>

#include <functional>
#include <memory>

namespace pictavo {

// The serial queue of capture work and the count of queued pieces whose completion has not run yet.
// Small work on an idle queue runs on the calling (main) thread; everything else goes to the queue and
// completes on the main thread. The delivery code shares this queue and its count.
class CaptureWork {
 public:
  static constexpr double inlinePixelLimit = 4'000'000;

  // "com.tessarine.quensor.capture-work", made on first use.
  static DispatchQueue& queue();

  // Main thread only.
  static int pendingCount();
  // After 0.3 s, when work is still pending and no notice shows, shows the slow-work notice.
  static void scheduleSlowNotice(const QString& progress);
  // Ends one pending unit; at 0 hides the notice and runs the closures waiting for an idle queue.
  static void finishPending();
  static void whenIdle(std::function<void()> work);

  // Runs `work` inline when allowed (gives true), else queued with its completion on the main thread.
  template <typename T>
  static bool perform(const QString& progress, double pixelCount, bool alwaysAsync, std::function<T()> work,
                      std::function<void(T)> completion) {
    if (!alwaysAsync && pixelCount <= inlinePixelLimit && pendingCount() < 1) {
      completion(work());
      return true;
    }
    beginPending(progress);
    queue().async([work = std::move(work), completion = std::move(completion)]() mutable {
      auto result = std::make_shared<T>(work());
      MainQueue::async([result, completion = std::move(completion)] {
        completion(std::move(*result));
        finishPending();
      });
    });
    return false;
  }

  // Where the slow-work notice is shown; the notice centre installs itself here. Main thread.
  struct NoticePresenter {
    std::function<void(const QString& title)> show;
    std::function<void()> hide;
  };
  static void setNoticePresenter(NoticePresenter presenter);

 private:
  static void beginPending(const QString& progress);
};

}  // namespace pictavo
