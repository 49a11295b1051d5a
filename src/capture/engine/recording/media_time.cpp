#include "capture/engine/recording/media_time.h"

#include <time.h>

namespace pictavo {

MediaTime MediaTime::now() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return nanoseconds(std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec);
}

}  // namespace pictavo
