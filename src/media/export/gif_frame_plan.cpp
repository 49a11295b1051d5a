#include "media/export/gif_frame_plan.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

GIFFramePlan GIFFramePlan::make(double outputDuration, int requestedFramesPerSecond) {
  GIFFramePlan plan;
  plan.framesPerSecond = std::clamp(requestedFramesPerSecond, 1, maximumFramesPerSecond);
  plan.outputDuration = std::isfinite(outputDuration) ? std::max(outputDuration, 0.0) : 0;
  const double frames = std::ceil(std::min(maximumDuration, plan.outputDuration) * plan.framesPerSecond);
  plan.frameCount = std::max(1, int(frames));
  return plan;
}

double GIFFramePlan::outputTime(int index) const {
  return std::min(std::max(outputDuration - 0.001, 0.0), double(index) / framesPerSecond);
}

int GIFFramePlan::delay(int index) const {
  const auto at = [this](int k) { return std::lround(double(k) * 100 / framesPerSecond); };
  return int(at(index + 1) - at(index));
}

int GIFFramePlan::encodingWorkers(int processors) {
  if (processors >= 8) return 4;
  if (processors >= 2) return processors / 2;
  return 1;
}

}  // namespace pictavo
