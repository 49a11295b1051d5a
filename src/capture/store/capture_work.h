#pragma once

#include "platform/dispatch/dispatch_queue.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace pictavo {

struct CaptureDocument;

// The serial queue of capture work and the count of jobs (and holds) whose completion has not run yet.
// Small work with nothing in flight runs on the calling (main) thread; everything else goes to the queue and
// completes on the main thread, in the order it was started. Everything but the queue is main-thread state.
class CaptureWork {
 public:
  // A count equal to the limit still runs inline.
  static constexpr double inlinePixelLimit = 4'000'000;

  // "com.tessarine.quensor.capture-work", made on first use.
  static DispatchQueue& queue();
  // Where imported projects are read and filed, each of them possibly hundreds of megabytes: a capture's save on
  // queue() never waits behind one.
  static DispatchQueue& importQueue();
  // Where an assistant's captures are made, ten nice steps down (the threads it starts for an encode too): under
  // a flood of them the interface and the display server keep the processor they need.
  static DispatchQueue& assistantQueue();

  static int pendingCount();
  // Counts as one job until the returned closure is first called; later calls do nothing.
  static std::function<void()> hold();
  // After 0.3 s, when work is still pending and no notice shows, shows the slow-work notice.
  static void scheduleSlowNotice(const QString& progress);
  // Ends one job or hold; at 0 hides the notice and runs the closures waiting for the count to reach 0.
  static void finishOne();
  // Runs `work` now when nothing is pending, else once the count is back at 0 (in registration order).
  static void afterPending(std::function<void()> work);
  // The queued half of the inline rule: counts the job and schedules the notice. Callers that queue their own
  // work call finishOne() on the main thread after its completion.
  static void beginQueued(const QString& progress);
  // True when a job of `pixelCount` may run inline now; `ownHolds` of the pending count are the caller's own.
  static bool runsInline(double pixelCount, bool alwaysAsync = false, int ownHolds = 0) {
    return !alwaysAsync && pixelCount <= inlinePixelLimit && pendingCount() <= ownHolds;
  }

  // Runs `work` inline when allowed (gives true, the completion has run), else queued with its completion on
  // the main thread; `ownHolds` as for runsInline.
  template <typename T>
  static bool perform(const QString& progress, double pixelCount, bool alwaysAsync, std::function<T()> work,
                      std::function<void(T)> completion, int ownHolds = 0) {
    if (runsInline(pixelCount, alwaysAsync, ownHolds)) {
      completion(work());
      return true;
    }
    performOn<T>(queue(), progress, std::move(work), std::move(completion));
    return false;
  }
  // The queued half on `on`, counted and noticed as any capture work.
  template <typename T>
  static void performOn(DispatchQueue& on, const QString& progress, std::function<T()> work,
                        std::function<void(T)> completion) {
    beginQueued(progress);
    on.async([work = std::move(work), completion = std::move(completion)]() mutable {
      auto result = std::make_shared<T>(work());
      MainQueue::async([result, completion = std::move(completion)] {
        completion(std::move(*result));
        finishOne();
      });
    });
  }
  // The same with the document's work size, never forced onto the queue.
  template <typename T>
  static bool perform(const CaptureDocument& document, const QString& progress, std::function<T()> work,
                      std::function<void(T)> completion) {
    return perform<T>(progress, workSize(document), false, std::move(work), std::move(completion));
  }

  // What rendering a document costs, counted in pixels as the inline limit is: its output pixel count, one
  // pass over the picture for each redaction look it asks for, and its marks: each at least `markWork`, each
  // point of a stroke `pointWork` and each pixel of the stroke's length `strokeWork` (a brush stroke of
  // 100,000 points across a screen draws for seconds, where the screen's picture encodes in a tenth of one).
  static double workSize(const CaptureDocument& document);
  static constexpr double markWork = 20'000;
  static constexpr double pointWork = 50;
  static constexpr double strokeWork = 4;

  // Where the slow-work notice is shown (title: the progress text); the interface installs it. Main thread.
  struct NoticePresenter {
    std::function<void(const QString& title)> show;
    std::function<void()> hide;
  };
  static void setNoticePresenter(NoticePresenter presenter);
  static inline const QString noticeKey = QStringLiteral("capture.work");
  static constexpr double noticeAutoDismiss = 3600;
  static constexpr std::chrono::milliseconds noticeDelay{300};

  // How the notice check is scheduled on the main thread; tests install a manual clock. Empty: MainQueue.
  using Scheduler = std::function<void(std::chrono::milliseconds, std::function<void()>)>;
  static void setScheduler(Scheduler scheduler);
};

}  // namespace pictavo
