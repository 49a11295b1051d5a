#pragma once

#include "recognition/recognition_error.h"
#include "recognition/vision_engine.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

class RecognitionCancellation;

// The watchdog under which every batch of vision requests runs: the batch runs on a worker thread while the
// caller waits with a limit; a limit that passes marks the whole process stalled. Progress of the engine
// renews the limit, so a recogniser that keeps working never counts as a stall.
namespace VisionGuard {

inline constexpr double firstRunMinimum = 180;
// A process at idle priority may wait long for the processor on a busy machine: its limits stretch this much.
inline constexpr double idlePriorityStretch = 10;

// Pages the history pass reads side by side, each in a helper of one engine: half the cores.
int historyPages();

struct Outcome {
  bool stalled = false;
  std::optional<QString> error;  // the batch's own error when it ended
  VisionResults results;
};

// Seconds for an image of this many pixels: 20 s per 6,000,000 pixels, at least 20, at most 120.
double timeout(std::int64_t width, std::int64_t height);
// The limit of one run: the explicit timeout, else the size's timeout and at least 180 s before any batch
// of this process has finished.
double limit(std::int64_t width, std::int64_t height, std::optional<double> explicitTimeout,
             std::int64_t finishedCount);

Outcome run(const VisionRequests& requests, const QImage& image, std::optional<double> timeout = std::nullopt,
            std::shared_ptr<VisionMonitor> monitor = nullptr);
Recognized<VisionResults> perform(const VisionRequests& requests, const QImage& image,
                                  RecognitionCancellation& cancellation);
// Batches side by side on the bounded workers, results in the order of `jobs`; the first failure ends the
// rest.
struct Job {
  VisionRequests requests;
  QImage image;
  // The part of `image` to read, cut when a worker takes the batch so a tall capture is not held twice.
  std::optional<QRect> part;
};
Recognized<std::vector<VisionResults>> performAll(const std::vector<Job>& jobs,
                                                  RecognitionCancellation& cancellation);
Recognized<VisionResults> perform(const VisionRequests& requests, const QImage& image);

bool hasStalled();
std::int64_t finishedCount();
void markWarm();
// Called when a batch ends in time, and at most every two seconds while the engine reports progress.
void setProgressHandler(std::function<void()> handler);

void resetForTesting();
// Tests on slow builds give every run without an explicit timeout at least this many seconds.
void setMinimumLimitForTesting(double seconds);
// Workers waiting for a batch.
int idleWorkersForTesting();

}  // namespace VisionGuard

}  // namespace pictavo
