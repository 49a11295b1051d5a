#include "editor/window/editor_drag_file.h"

#include "capture/store/capture_error.h"
#include "platform/dispatch/dispatch_queue.h"

#include <QPointer>

namespace pictavo {
namespace {

// One writer for every editor's drag files.
DispatchQueue& dragQueue() {
  static DispatchQueue queue(QStringLiteral("com.tessarine.quensor.editor-drag"));
  return queue;
}

}  // namespace

EditorDragFile::EditorDragFile(std::function<std::optional<Job>()> make) : make_(std::move(make)) {}

std::optional<EditorDragFile::Outcome> EditorDragFile::outcome() const {
  std::lock_guard guard(lock_);
  return outcome_;
}

void EditorDragFile::start() {
  if (!make_) return;
  const std::optional<Job> job = std::exchange(make_, nullptr)();
  QPointer<EditorDragFile> self(this);
  // The outcome is handed to the main thread; a file replaced meanwhile ignores it.
  auto finish = [self](Outcome outcome) {
    MainQueue::async([self, outcome = std::move(outcome)] {
      if (!self) return;
      {
        std::lock_guard guard(self->lock_);
        self->outcome_ = outcome;
      }
      Q_EMIT self->written();
    });
  };
  if (!job) {
    return finish(std::unexpected(toPlatformError(CaptureError::imageUnavailable())));
  }
  dragQueue().async([job = *job, finish] { finish(job()); });
}

}  // namespace pictavo
