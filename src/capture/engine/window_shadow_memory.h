#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

namespace pictavo {

// How much larger than the window its shadowed picture came out, per application and focus state, so the
// next shadowed capture of a like window can ask for the right size at once. Process-wide, in memory.
class WindowShadowMemory {
 public:
  struct Key {
    std::optional<std::int32_t> processID;
    bool isActive = false;
    bool operator==(const Key&) const = default;
  };

  // The pixel size to ask for: `pixelSize` plus the remembered margin (points) times `scale`.
  static std::optional<QSize> guess(const Key& key, QSize pixelSize, double scale);
  // After a re-grab at `measured` gave the body at 1:1.
  static void remember(const Key& key, QSize pixelSize, QSize measured, double scale);
  static void forgetAll();
};

// What window capture needs of the screenshot session's window-capture geometry: finding the opaque window
// body in a picture. The screenshot session installs its implementation; until then nothing is found, and a
// shadowed capture ends as a plain one.
namespace WindowCaptureGeometry {

struct Shape {
  QRect body;
  double radius = 0;
  bool operator==(const Shape&) const = default;
};

struct CaptureAt {
  QSize size;
  bool operator==(const CaptureAt&) const = default;
};
struct Whole {
  bool operator==(const Whole&) const = default;
};
struct Unknown {
  bool operator==(const Unknown&) const = default;
};
using ShadowPlan = std::variant<CaptureAt, Whole, Unknown>;

struct Operations {
  std::function<std::optional<Shape>(const QImage&, QSize expectedBody)> bodyRect;
  std::function<ShadowPlan(const QImage&, QSize windowPixels)> shadowPlan;
};

void install(Operations operations);
std::optional<Shape> bodyRect(const QImage& image, QSize expectedBody);
ShadowPlan shadowPlan(const QImage& image, QSize windowPixels);

}  // namespace WindowCaptureGeometry
}  // namespace pictavo
