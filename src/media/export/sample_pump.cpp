#include "media/export/sample_pump.h"

#include "foundation/media_work/media_work.h"

namespace pictavo {

SamplePump::SamplePump(QString label, std::shared_ptr<VideoExportTask> task, std::shared_ptr<SamplePumpGroup> group,
                       Ends ends)
    : label_(std::move(label)), task_(std::move(task)), group_(std::move(group)), ends_(std::move(ends)) {}

std::shared_ptr<SamplePump> SamplePump::start(const QString& label, std::shared_ptr<VideoExportTask> task,
                                              std::shared_ptr<SamplePumpGroup> group, Ends ends) {
  std::shared_ptr<SamplePump> pump(new SamplePump(label, std::move(task), group, std::move(ends)));
  // Joined before the thread starts, so a group stopped meanwhile reaches this pump too.
  if (group) group->add(pump);
  // The thread keeps the pump until it returns; the media work joins it, so none outlives the application.
  MediaWork::spawn(
      label, [pump] { pump->run(); },
      [weak = std::weak_ptr<SamplePump>(pump)] {
        if (const auto alive = weak.lock()) alive->stop();
      });
  return pump;
}

void SamplePump::run() {
  while (!done_.value()) {
    if (stopping_.load() || (task_ && task_->isCancelled())) return finish();
    switch (ends_.move()) {
      case Step::moved: break;
      case Step::exhausted: return finish();
      case Step::refused: {
        const auto group = group_;
        finish();
        if (group) group->finishAll();
        return;
      }
    }
  }
}

void SamplePump::finish() {
  if (!done_.claim()) return;
  if (ends_.markFinished) ends_.markFinished();
  std::lock_guard guard(lock_);
  inputFinished_ = true;
  finished_.notify_all();
}

void SamplePump::stop() {
  stopping_.store(true);
  if (!done_.value() && ends_.interrupt) ends_.interrupt();
}

void SamplePump::wait() {
  // Past this, the pump touches its ends no more: the caller may free what they refer to.
  std::unique_lock guard(lock_);
  finished_.wait(guard, [&] { return inputFinished_; });
}

void SamplePumpGroup::add(std::shared_ptr<SamplePump> pump) {
  bool stopped;
  {
    std::lock_guard guard(lock_);
    pumps_.push_back(pump);
    stopped = stopped_;
  }
  if (stopped) pump->stop();
}

void SamplePumpGroup::finishAll() {
  std::vector<std::shared_ptr<SamplePump>> pumps;
  {
    std::lock_guard guard(lock_);
    stopped_ = true;
    pumps = pumps_;
  }
  for (auto& pump : pumps) pump->stop();
}

void SamplePumpGroup::waitAll() {
  std::vector<std::shared_ptr<SamplePump>> pumps;
  {
    std::lock_guard guard(lock_);
    pumps = pumps_;
  }
  for (auto& pump : pumps) pump->wait();
  std::vector<std::shared_ptr<SamplePump>> released;
  {
    std::lock_guard guard(lock_);
    released.swap(pumps_);
  }
  // The pumps hold the group: letting them go here ends the cycle.
  for (auto& pump : released) pump->group_.reset();
}

}  // namespace pictavo
