#include "media/export/video_voice_work.h"

#include "foundation/media_work/media_work.h"

#include <algorithm>

namespace pictavo {

VideoVoiceWork& VideoVoiceWork::shared() {
  static auto* work = new VideoVoiceWork;  // lives as long as any job may still run
  return *work;
}

void VideoVoiceWork::report(const std::shared_ptr<Job>& job, double fraction) {
  std::vector<Progress> listeners;
  {
    std::lock_guard guard(lock_);
    for (const auto& [id, listener] : job->listeners) listeners.push_back(listener);
  }
  for (const Progress& listener : listeners) listener(fraction);
}

VideoVoiceWork::Result VideoVoiceWork::run(const std::filesystem::path& key, Progress progress, Work work,
                                           std::stop_token stop) {
  std::unique_lock guard(lock_);
  std::shared_ptr<Job> job;
  // A job every caller left is winding down: a new caller starts afresh rather than hearing its cancellation.
  if (const auto found = running_.find(key); found != running_.end() && !found->second->cancelled) {
    job = found->second;
  } else {
    job = std::make_shared<Job>();
    running_[key] = job;
    // A media job: quitting waits for it rather than leaving a thread that outlives `main`.
    MediaWork::spawn(
        QStringLiteral("Orbeni.VideoVoice.isolate"),
        [this, key, job, work = std::move(work)] {
          Result result = work([this, job](double fraction) { report(job, fraction); },
                               [job] { return job->cancelled.load(); });
          std::lock_guard done(lock_);
          job->result = std::move(result);
          job->done = true;
          job->listeners.clear();
          if (const auto found = running_.find(key); found != running_.end() && found->second == job) running_.erase(found);
          job->finished.notify_all();
        },
        [job] { job->cancelled = true; });
  }
  const std::int64_t listener = nextListener_++;
  if (progress) job->listeners.emplace_back(listener, std::move(progress));
  ++job->waiting;
  const bool done = job->finished.wait(guard, stop, [&] { return job->done; });
  --job->waiting;
  if (done) return job->result;
  std::erase_if(job->listeners, [listener](const auto& entry) { return entry.first == listener; });
  if (job->waiting == 0) job->cancelled = true;
  return std::unexpected(VideoExportError::cancelled());
}

int VideoVoiceWork::waiting(const std::filesystem::path& key) {
  std::lock_guard guard(lock_);
  const auto found = running_.find(key);
  return found == running_.end() ? 0 : found->second->waiting;
}

}  // namespace pictavo
