#include "media/export/video_export_task.h"

namespace pictavo {

bool VideoExportTask::isCancelled() const {
  std::lock_guard guard(lock_);
  return cancelled_;
}

void VideoExportTask::onCancel(std::function<void()> handler) {
  {
    std::lock_guard guard(lock_);
    if (!cancelled_) {
      handlers_.push_back(std::move(handler));
      return;
    }
  }
  handler();
}

void VideoExportTask::cancel() {
  std::vector<std::function<void()>> taken;
  {
    std::lock_guard guard(lock_);
    if (cancelled_) return;
    cancelled_ = true;
    taken.swap(handlers_);
  }
  for (auto& handler : taken) handler();
}

void VideoExportTask::clearHandlers() {
  std::vector<std::function<void()>> dropped;
  std::lock_guard guard(lock_);
  dropped.swap(handlers_);
}

}  // namespace pictavo
