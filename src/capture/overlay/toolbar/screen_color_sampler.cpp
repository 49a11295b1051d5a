#include "capture/overlay/toolbar/screen_color_sampler.h"

namespace pictavo::ScreenColorSampler {

namespace {
Routine& installedRoutine() {
  static Routine routine;
  return routine;
}
}  // namespace

void install(Routine routine) { installedRoutine() = std::move(routine); }
bool isInstalled() { return bool(installedRoutine()); }

void sample(Completion completion) {
  if (installedRoutine()) installedRoutine()(std::move(completion));
}

}  // namespace pictavo::ScreenColorSampler
