#include "capture/engine/recording/x264_frame_threads.h"

#include "platform/dispatch/usable_cores.h"

#include <algorithm>

namespace pictavo {

int x264FrameThreads(QSize size) {
  const int cores = usableCores();
  const int bounded = int(100'000'000 / std::max(double(size.width()) * size.height(), 1.0));
  const int deep = std::min({4 * cores, 16, bounded});
  return deep > cores * 3 / 2 ? deep : 0;
}

}  // namespace pictavo
