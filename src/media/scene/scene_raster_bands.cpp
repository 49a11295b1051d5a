#include "media/scene/scene_raster.h"
#include "media/scene/scene_raster_bands.h"

#include "platform/dispatch/usable_cores.h"

#include <algorithm>

namespace pictavo::SceneRaster {

namespace {

thread_local int ownThreadDepth = 0;

}  // namespace

int bandCount(int rows, std::int64_t pixels) {
  constexpr std::int64_t smallest = 256 * 1024;
  if (pixels < smallest || ownThreadDepth > 0) return 1;
  return std::clamp(std::min(usableCores(), rows / 16), 1, 8);
}

QThreadPool& bandThreads() {
  static QThreadPool* const pool = [] {
    auto* made = new QThreadPool;
    made->setMaxThreadCount(7);
    made->setExpiryTimeout(-1);
    return made;
  }();
  return *pool;
}

OwnThreadOnly::OwnThreadOnly() { ++ownThreadDepth; }
OwnThreadOnly::~OwnThreadOnly() { --ownThreadDepth; }

bool drawsAlone() { return ownThreadDepth > 0 || usableCores() == 1; }

void eachAlone(int count, const std::function<void(int)>& work) {
  if (drawsAlone()) {
    for (int i = 0; i < count; ++i) work(i);
    return;
  }
  inParts(count, [&](int i) {
    const OwnThreadOnly alone;
    work(i);
  });
}

}  // namespace pictavo::SceneRaster
