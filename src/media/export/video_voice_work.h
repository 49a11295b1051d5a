#pragma once

#include "media/export/video_export_error.h"

#include <atomic>
#include <condition_variable>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace pictavo {

// The one owner of noise-reduction jobs: one job per sidecar file however many callers wait for it; each caller's
// progress function hears the fractions reported after it joined, in order, on the job's thread.
class VideoVoiceWork {
 public:
  using Result = std::expected<std::filesystem::path, VideoExportError>;
  using Progress = std::function<void(double)>;
  // `cancelled` turns true when quitting asks the job to end early.
  using Work = std::function<Result(const Progress& report, const std::function<bool()>& cancelled)>;

  static VideoVoiceWork& shared();

  // Joins the job for `key`, or starts `work` on a thread of its own (a media job that quitting cancels); waits
  // for its outcome.
  Result run(const std::filesystem::path& key, Progress progress, Work work);

 private:
  struct Job {
    bool done = false;
    std::atomic<bool> cancelled = false;
    Result result;
    std::condition_variable finished;
  };
  void report(const std::filesystem::path& key, double fraction);

  std::mutex lock_;
  std::map<std::filesystem::path, std::shared_ptr<Job>> running_;
  std::map<std::filesystem::path, std::vector<Progress>> listeners_;
};

}  // namespace pictavo
