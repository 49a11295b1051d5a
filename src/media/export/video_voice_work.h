#pragma once

#include "media/export/video_export_error.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <utility>
#include <vector>

namespace pictavo {

// The one owner of noise-reduction jobs: one job per sidecar file however many callers wait for it; each caller's
// progress function hears the fractions reported after it joined, in order, on the job's thread.
class VideoVoiceWork {
 public:
  using Result = std::expected<std::filesystem::path, VideoExportError>;
  using Progress = std::function<void(double)>;
  // `cancelled` turns true when quitting asks the job to end early, or when every caller has stopped waiting.
  using Work = std::function<Result(const Progress& report, const std::function<bool()>& cancelled)>;

  static VideoVoiceWork& shared();

  // Joins the job for `key`, or starts `work` on a thread of its own (a media job that quitting cancels); waits
  // for its outcome. A stop request on `stop` ends this caller's wait with `cancelled` at once; the job itself is
  // cancelled once no caller waits for it any more.
  Result run(const std::filesystem::path& key, Progress progress, Work work, std::stop_token stop = {});
  // The callers waiting for the job of `key` now.
  int waiting(const std::filesystem::path& key);

 private:
  struct Job {
    bool done = false;
    int waiting = 0;
    std::atomic<bool> cancelled = false;
    Result result;
    std::condition_variable_any finished;
    std::vector<std::pair<std::int64_t, Progress>> listeners;
  };
  void report(const std::shared_ptr<Job>& job, double fraction);

  std::mutex lock_;
  std::map<std::filesystem::path, std::shared_ptr<Job>> running_;
  std::int64_t nextListener_ = 0;
};

}  // namespace pictavo
