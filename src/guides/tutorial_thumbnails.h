#pragma once

#include <QColor>
#include <QImage>

#include <functional>
#include <optional>

class QObject;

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

// Decodes `decodedImage(step, maxPixelSize)` on the guides' own pool (two threads, so Qt's pool stays free for
// painting), the newest request first, and hands the picture to `done` on the main thread while `receiver`
// lives; null when the picture can't be decoded.
void decodeInBackground(const TutorialStep& step, int maxPixelSize, QObject* receiver, std::function<void(QImage)> done);

}  // namespace TutorialThumbnails
}  // namespace pictavo
