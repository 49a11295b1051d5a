#pragma once

#include <QByteArray>
#include <QImage>
#include <QUuid>

#include <functional>
#include <optional>

namespace pictavo {

// For a few seconds, the decoded picture of a document whose PNG was just produced, so the render that
// follows does not decode what was just encoded. At most two pictures; a lookup must name the very PNG
// buffer the picture came from.
namespace EncodedPixels {

inline constexpr double keepSeconds = 3.0;
inline constexpr qint64 maxPixels = 16'000'000;

void store(const QImage& image, const QByteArray& png, const QUuid& id);
std::optional<QImage> image(const QUuid& id, const QByteArray& png);
void prune();

// Tests replace the monotonic clock (seconds); an empty function restores it.
void setClockForTesting(std::function<double()> clock);
int countForTesting();

}  // namespace EncodedPixels
}  // namespace pictavo
