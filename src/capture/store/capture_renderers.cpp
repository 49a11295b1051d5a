#include "capture/store/capture_renderers.h"

#include <mutex>

namespace pictavo {
namespace {

std::mutex& renderersLock() {
  static std::mutex lock;
  return lock;
}

CaptureRenderers& installedRenderers() {
  static CaptureRenderers renderers;
  return renderers;
}

}  // namespace

CaptureRenderers CaptureRenderers::current() {
  std::lock_guard guard(renderersLock());
  return installedRenderers();
}

void CaptureRenderers::install(CaptureRenderers renderers) {
  std::lock_guard guard(renderersLock());
  installedRenderers() = std::move(renderers);
}

}  // namespace pictavo
