#pragma once

#include <QColor>
#include <QImage>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QObject;
class QThreadPool;

namespace pictavo {

struct TutorialStep;

// The small pictures of steps in the editor's list and on the recorder's card: the screenshot at most 192
// pixels on its long side, with the redactions filled and a small ring where the click fell. Each distinct
// picture is decoded and drawn once.
namespace TutorialThumbnails {

inline constexpr int maxPixels = 192;

// The list picture; `thumbnail` is a source made earlier (by `downscaled`), else the PNG is decoded. Null when
// the picture can't be decoded. Main thread.
QImage image(const TutorialStep& step, const QColor& markerColor, const std::optional<QImage>& thumbnail = std::nullopt);
// The picture decoded to at most `maxPixelSize` on its long side, through a cache of 64 MiB. Any thread.
QImage decodedImage(const TutorialStep& step, int maxPixelSize);
// The 192-pixel source of a freshly grabbed picture. Any thread.
QImage downscaled(const QImage& image);
// The list picture when it was drawn before; null otherwise. Never decodes. Main thread.
QImage drawnImage(const TutorialStep& step, const QColor& markerColor);

// The picture decoded at `maxPixelSize` when the cache holds it; null otherwise. Never decodes. Any thread.
QImage cachedImage(const TutorialStep& step, int maxPixelSize);

// A background decode that may be called off: one not started yet then never decodes, and none delivers.
class Decode {
 public:
  Decode() = default;
  void cancel() {
    if (cancelled_) *cancelled_ = true;
  }
  bool isCancelled() const { return cancelled_ && *cancelled_; }

 private:
  friend Decode decodeInBackground(const TutorialStep&, int, QObject*, std::function<void(QImage)>);
  std::shared_ptr<std::atomic<bool>> cancelled_;
};

// Decodes `decodedImage(step, maxPixelSize)` on the guides' own pool (two threads, so Qt's pool stays free for
// painting), the newest request first, and hands the picture to `done` on the main thread while `receiver`
// lives and the decode is not cancelled; null when the picture can't be decoded.
Decode decodeInBackground(const TutorialStep& step, int maxPixelSize, QObject* receiver, std::function<void(QImage)> done);
// That pool.
QThreadPool& decodePool();

}  // namespace TutorialThumbnails
}  // namespace pictavo
