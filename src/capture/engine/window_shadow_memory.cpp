#include "capture/engine/window_shadow_memory.h"

#include "foundation/format/rounding.h"

#include <cmath>
#include <mutex>
#include <unordered_map>

namespace pictavo {
namespace {

struct KeyHash {
  std::size_t operator()(const WindowShadowMemory::Key& key) const {
    const std::size_t pid = key.processID ? std::hash<std::int32_t>()(*key.processID) : 0x9e3779b9u;
    return pid * 31 + (key.isActive ? 1 : 0) + (key.processID ? 2 : 0);
  }
};

struct ShadowState {
  std::mutex mutex;
  std::unordered_map<WindowShadowMemory::Key, QSizeF, KeyHash> margins;
};

ShadowState& shadowState() {
  static ShadowState state;
  return state;
}

struct GeometryState {
  std::mutex mutex;
  WindowCaptureGeometry::Operations operations;
};

GeometryState& geometryState() {
  static GeometryState state;
  return state;
}

}  // namespace

std::optional<QSize> WindowShadowMemory::guess(const Key& key, QSize pixelSize, double scale) {
  if (!(scale > 0)) return std::nullopt;
  std::optional<QSizeF> margin;
  {
    std::lock_guard lock(shadowState().mutex);
    auto& margins = shadowState().margins;
    auto found = margins.find(key);
    if (found == margins.end()) found = margins.find(Key{std::nullopt, key.isActive});
    if (found != margins.end()) margin = found->second;
  }
  if (!margin) return std::nullopt;
  return QSize(roundAway(pixelSize.width() + margin->width() * scale),
               roundAway(pixelSize.height() + margin->height() * scale));
}

void WindowShadowMemory::remember(const Key& key, QSize pixelSize, QSize measured, double scale) {
  if (!(scale > 0) || measured.width() < pixelSize.width() || measured.height() < pixelSize.height()) return;
  const QSizeF margin((measured.width() - pixelSize.width()) / scale, (measured.height() - pixelSize.height()) / scale);
  std::lock_guard lock(shadowState().mutex);
  shadowState().margins[key] = margin;
  shadowState().margins[Key{std::nullopt, key.isActive}] = margin;
}

void WindowShadowMemory::forgetAll() {
  std::lock_guard lock(shadowState().mutex);
  shadowState().margins.clear();
}

namespace WindowCaptureGeometry {

void install(Operations operations) {
  std::lock_guard lock(geometryState().mutex);
  geometryState().operations = std::move(operations);
}

std::optional<Shape> bodyRect(const QImage& image, QSize expectedBody) {
  Operations operations;
  {
    std::lock_guard lock(geometryState().mutex);
    operations = geometryState().operations;
  }
  return operations.bodyRect ? operations.bodyRect(image, expectedBody) : std::nullopt;
}

ShadowPlan shadowPlan(const QImage& image, QSize windowPixels) {
  Operations operations;
  {
    std::lock_guard lock(geometryState().mutex);
    operations = geometryState().operations;
  }
  return operations.shadowPlan ? operations.shadowPlan(image, windowPixels) : ShadowPlan{Unknown{}};
}

}  // namespace WindowCaptureGeometry
}  // namespace pictavo
