#pragma once

#include <QImage>
#include <QSize>

#include <optional>
#include <vector>

namespace pictavo {

// The prepared copies of a large base image and how the painter picks one.
namespace DisplayLevels {

inline constexpr double levelPixelLimit = 2'000'000;
inline constexpr double reductionPixelLimit = 24'000'000;

// Whether a picture of this size gets levels at all.
bool needsLevels(QSize pixels);
// The factor of the reduced copy: 1 (none) up to 24 million pixels, else the smaller of the 8-million-pixel
// and the 4096-side bounds.
double reductionFactor(QSize pixels);
QSize reducedSize(QSize pixels);
// The smallest level (levels are largest first) whose density, with 5 % to spare, covers the need; the
// largest when none does; nothing without levels.
std::optional<std::size_t> choose(const std::vector<QSize>& levels, double logicalWidth, double neededDensity);

struct Prepared {
  std::optional<QImage> full;
  std::optional<QImage> half;
  std::optional<QImage> reduced;
};
// The work of the decode queue: a full copy (in mapped pixels when possible), the half copy for images of at
// least 1.5 pixels per point, and the reduced copy.
Prepared prepare(const QImage& base, bool halves, double factor, QSize reduced);

}  // namespace DisplayLevels
}  // namespace pictavo
