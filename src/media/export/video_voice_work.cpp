#include "media/export/video_voice_work.h"

#include "foundation/media_work/media_work.h"

namespace pictavo {

VideoVoiceWork& VideoVoiceWork::shared() {
  static auto* work = new VideoVoiceWork;  // lives as long as any job may still run
  return *work;
}

void VideoVoiceWork::report(const std::filesystem::path& key, double fraction) {
  std::vector<Progress> listeners;
  {
    std::lock_guard guard(lock_);
    if (const auto found = listeners_.find(key); found != listeners_.end()) listeners = found->second;
  }
  for (const Progress& listener : listeners) listener(fraction);
}

VideoVoiceWork::Result VideoVoiceWork::run(const std::filesystem::path& key, Progress progress, Work work) {
  std::unique_lock guard(lock_);
  if (progress) listeners_[key].push_back(std::move(progress));
  std::shared_ptr<Job> job;
  if (const auto found = running_.find(key); found != running_.end()) {
    job = found->second;
  } else {
    job = std::make_shared<Job>();
    running_[key] = job;
    // A media job: quitting waits for it rather than leaving a thread that outlives `main`.
    MediaWork::spawn(
        QStringLiteral("Orbeni.VideoVoice.isolate"),
        [this, key, job, work = std::move(work)] {
          Result result = work([this, &key](double fraction) { report(key, fraction); },
                               [job] { return job->cancelled.load(); });
          std::lock_guard done(lock_);
          job->result = std::move(result);
          job->done = true;
          running_.erase(key);
          listeners_.erase(key);
          job->finished.notify_all();
        },
        [job] { job->cancelled = true; });
  }
  job->finished.wait(guard, [&] { return job->done; });
  return job->result;
}

}  // namespace pictavo
