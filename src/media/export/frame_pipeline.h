#pragma once

#include "media/export/bounded_queue.h"
#include "media/scene/scene_raster.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace pictavo {

// The frames of an export, drawn on a bounded pool of threads ahead of whoever takes them: one thread decodes
// (`decode`, in output order, none at the end), `workers` threads draw (`draw`, in any order), and `take` hands
// the drawn frames on strictly in order. Past the frame the taker waits for, at most `capacity()` frames are
// being drawn or wait drawn, so memory stays bounded in frames and in bytes however the threads are scheduled.
template <typename In, typename Out>
class FramePipeline {
 public:
  struct Limits {
    int workers = 1;
    std::size_t frames = 8;              // drawn frames held at most
    std::size_t frameBytes = 0;          // the bytes one drawn frame holds
    std::size_t bytes = std::size_t(256) << 20;  // drawn frames' bytes at most
  };

  FramePipeline(Limits limits, std::function<std::optional<In>()> decode, std::function<Out(In&)> draw)
      : capacity_(std::max<std::size_t>(
            1, std::min(limits.frames, limits.bytes / std::max<std::size_t>(limits.frameBytes, 1)))),
        workers_(std::clamp<std::size_t>(std::size_t(std::max(limits.workers, 1)), 1, capacity_)),
        decoded_(workers_),
        decode_(std::move(decode)),
        draw_(std::move(draw)),
        drawing_(workers_) {
    threads_.emplace_back([this] { decodeAll(); });
    for (std::size_t i = 0; i < workers_; ++i) threads_.emplace_back([this] { drawAll(); });
  }
  ~FramePipeline() { stop(); }
  FramePipeline(const FramePipeline&) = delete;
  FramePipeline& operator=(const FramePipeline&) = delete;

  std::size_t capacity() const { return capacity_; }
  std::size_t workers() const { return workers_; }

  // The next frame in order; none once every frame was taken, or after an abort.
  std::optional<Out> take() {
    std::unique_lock guard(lock_);
    filled_.wait(guard, [&] { return aborted_ || drawn_.contains(taken_) || drawing_ == 0; });
    const auto found = drawn_.find(taken_);
    if (aborted_ || found == drawn_.end()) return std::nullopt;
    Out out = std::move(found->second);
    drawn_.erase(found);
    ++taken_;
    roomy_.notify_all();
    return out;
  }

  // Stops decoding and drawing from any thread: the frame being decoded or drawn is finished but not handed on.
  void abort() {
    {
      std::lock_guard guard(lock_);
      aborted_ = true;
      drawn_.clear();
    }
    stopping_.store(true);
    filled_.notify_all();
    roomy_.notify_all();
    decoded_.abort();
  }

  // Aborts and waits for the pipeline's threads; past it, `decode` and `draw` are not called again.
  void stop() {
    abort();
    threads_.clear();
  }

 private:
  void decodeAll() {
    for (std::int64_t index = 0; !stopping_.load(); ++index) {
      std::optional<In> in = decode_();
      if (!in || !decoded_.push({index, std::move(*in)})) break;
    }
    decoded_.close();
  }

  void drawAll() {
    // With several frames drawn at once, each keeps its raster work on its own thread.
    std::optional<SceneRaster::OwnThreadOnly> alone;
    if (workers_ > 1) alone.emplace();
    while (auto job = decoded_.pop()) {
      {
        std::unique_lock guard(lock_);
        roomy_.wait(guard, [&] { return aborted_ || job->first < taken_ + std::int64_t(capacity_); });
        if (aborted_) break;
      }
      Out out = draw_(job->second);
      std::lock_guard guard(lock_);
      if (aborted_) break;
      drawn_.emplace(job->first, std::move(out));
      filled_.notify_all();
    }
    std::lock_guard guard(lock_);
    if (--drawing_ == 0) filled_.notify_all();
  }

  const std::size_t capacity_;
  const std::size_t workers_;
  BoundedQueue<std::pair<std::int64_t, In>> decoded_;
  const std::function<std::optional<In>()> decode_;
  const std::function<Out(In&)> draw_;

  std::mutex lock_;
  std::condition_variable filled_, roomy_;
  std::map<std::int64_t, Out> drawn_;
  std::int64_t taken_ = 0;
  std::size_t drawing_;
  bool aborted_ = false;
  std::atomic<bool> stopping_{false};
  std::vector<std::jthread> threads_;  // last: joined before the members they use go
};

}  // namespace pictavo
