#include "annotate/redaction_assets.h"

#include "annotate/gaussian_blur.h"

#include <QColorSpace>
#include <QPainter>
#include <QRegion>

#include <cmath>

namespace pictavo {

namespace {

QImage rgbaPremultiplied(const QImage& image) {
  QImage converted = image;
  if (converted.colorSpace().isValid() && converted.colorSpace() != QColorSpace(QColorSpace::SRgb))
    converted.convertToColorSpace(QColorSpace::SRgb);
  return converted.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

// Area average of every block; a partly covered last column or row averages what it covers.
QImage blockAverages(const QImage& source, int side, int gw, int gh) {
  QImage grid(gw, gh, QImage::Format_RGBA8888_Premultiplied);
  grid.setColorSpace(QColorSpace::SRgb);
  const int w = source.width(), h = source.height();
  std::vector<std::uint64_t> sums(static_cast<std::size_t>(gw) * 4);
  for (int gy = 0; gy < gh; ++gy) {
    std::fill(sums.begin(), sums.end(), 0);
    const int y0 = gy * side, y1 = std::min(h, y0 + side);
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* row = source.constScanLine(y);
      for (int x = 0; x < w; ++x) {
        std::uint64_t* s = &sums[static_cast<std::size_t>(x / side) * 4];
        const std::uint8_t* p = row + x * 4;
        s[0] += p[0];
        s[1] += p[1];
        s[2] += p[2];
        s[3] += p[3];
      }
    }
    std::uint8_t* out = grid.scanLine(gy);
    for (int gx = 0; gx < gw; ++gx) {
      const int x0 = gx * side, x1 = std::min(w, x0 + side);
      const std::uint64_t count = std::uint64_t(x1 - x0) * std::uint64_t(y1 - y0);
      for (int c = 0; c < 4; ++c) out[gx * 4 + c] = static_cast<std::uint8_t>((sums[gx * 4 + c] + count / 2) / count);
      for (int c = 0; c < 3; ++c) out[gx * 4 + c] = std::min(out[gx * 4 + c], out[gx * 4 + 3]);
    }
  }
  return grid;
}

// Every block takes a random neighbour's colour (or its own), made lighter or darker by up to a fifth of the
// local contrast: one shift for all three channels, so grey stays grey (a shift per channel tinted the blocks of
// black-on-white text lavender, green and pink). Flat areas stay exact and draw no number.
QImage jitter(const QImage& source, const QUuid& seed) {
  QImage out = source.copy();
  const int gw = source.width(), gh = source.height();
  SeededGenerator random(seed);
  auto at = [&](int r, int c) { return source.constScanLine(r) + c * 4; };
  for (int i = 0; i < gh; ++i) {
    std::uint8_t* row = out.scanLine(i);
    for (int j = 0; j < gw; ++j) {
      const int r = std::clamp(i + static_cast<int>(random.next() % 3) - 1, 0, gh - 1);
      const int c = std::clamp(j + static_cast<int>(random.next() % 3) - 1, 0, gw - 1);
      const std::uint8_t* picked = at(r, c);
      const int alpha = picked[3];
      int range = 0;
      for (int ch = 0; ch < 3; ++ch) {
        int lo = 255, hi = 0;
        for (int y = std::max(0, i - 1); y <= std::min(gh - 1, i + 1); ++y)
          for (int x = std::max(0, j - 1); x <= std::min(gw - 1, j + 1); ++x) {
            lo = std::min<int>(lo, at(y, x)[ch]);
            hi = std::max<int>(hi, at(y, x)[ch]);
          }
        range = std::max(range, hi - lo);
      }
      int shift = 0;
      if (range >= 5) {
        const int q = range / 5;
        shift = static_cast<int>(random.next() % std::uint64_t(2 * q + 1)) - q;
      }
      for (int ch = 0; ch < 3; ++ch) row[j * 4 + ch] = static_cast<std::uint8_t>(std::clamp(picked[ch] + shift, 0, alpha));
      row[j * 4 + 3] = static_cast<std::uint8_t>(alpha);
    }
  }
  return out;
}

// The enlarged grid over a region of the picture (pixels, rows from the top).
QImage enlargedRegion(const RedactionBlocks& blocks, const QRect& region) {
  QImage out(region.size(), QImage::Format_RGBA8888_Premultiplied);
  out.setColorSpace(QColorSpace::SRgb);
  for (int y = 0; y < region.height(); ++y) {
    const auto* gridRow = reinterpret_cast<const std::uint32_t*>(blocks.grid.constScanLine((region.top() + y) / blocks.side));
    auto* row = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
    for (int x = 0; x < region.width(); ++x) row[x] = gridRow[(region.left() + x) / blocks.side];
  }
  return out;
}

// Pixel rectangles of the model are y-up; QImage rows run downwards.
QRect flipped(const QRect& rect, int height) {
  return QRect(rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height());
}

void applyStrength(std::map<RedactionStrength, RedactionImagePtr>& table, RedactionImagePtr& medium,
                   RedactionImagePtr image, RedactionStrength strength) {
  if (strength == RedactionStrength::medium) {
    medium = std::move(image);
  } else if (image) {
    table[strength] = std::move(image);
  } else {
    table.erase(strength);
  }
}

double pixelScale(const QImage& image, QSizeF logicalSize) {
  return image.width() / std::max(logicalSize.width(), 1.0);
}

}  // namespace

SeededGenerator::SeededGenerator(const QUuid& uuid) {
  const QByteArray bytes = uuid.toRfc4122();
  std::uint64_t seed = 0;
  for (int i = 0; i < 8; ++i)
    seed = (seed << 8) | static_cast<std::uint8_t>(bytes[i] ^ bytes[i + 8]);
  state = seed;
}

std::uint64_t SeededGenerator::next() {
  state += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::optional<RedactionBlocks> RedactionBlocks::make(const QImage& image, const QUuid& seed, double requested) {
  if (image.isNull() || !std::isfinite(requested)) return std::nullopt;
  const int side = std::max(2, static_cast<int>(std::min(std::round(requested), 1e9)));
  const int w = image.width(), h = image.height();
  const int gw = (w + side - 1) / side, gh = (h + side - 1) / side;
  if (gw < 1 || gh < 1) return std::nullopt;
  const QImage source = rgbaPremultiplied(image);
  if (source.isNull()) return std::nullopt;
  return RedactionBlocks{jitter(blockAverages(source, side, gw, gh), seed), side, w, h};
}

QImage RedactionBlocks::enlarged() const { return enlargedRegion(*this, QRect(0, 0, width, height)); }

std::optional<QImage> RedactionBlocks::blurredImage(double radius, const QRect& rect) const {
  const QRect wanted = flipped(rect, height).intersected(QRect(0, 0, width, height));
  if (wanted.isEmpty() || grid.isNull()) return std::nullopt;
  // Enough surrounding pixels that the blur inside `wanted` is the same as over the whole picture.
  const int margin = static_cast<int>(std::ceil(3 * std::max(radius, 0.0))) + 3;
  const QRect region = wanted.adjusted(-margin, -margin, margin, margin).intersected(QRect(0, 0, width, height));
  QImage pixels = enlargedRegion(*this, region);
  GaussianBlur::apply(pixels, radius);
  QImage cut = pixels.copy(wanted.translated(-region.topLeft()));
  if (cut.isNull()) return std::nullopt;
  cut.setColorSpace(QColorSpace::SRgb);
  return cut;
}

void drawImageUpright(QPainter& painter, const QRectF& target, const QImage& image) {
  if (painter.worldTransform().m22() < 0) {
    painter.save();
    painter.translate(target.left(), target.bottom());
    painter.scale(1, -1);
    painter.drawImage(QRectF(0, 0, target.width(), target.height()), image);
    painter.restore();
  } else {
    painter.drawImage(target, image);
  }
}

void RedactionBitmap::draw(QPainter& painter, const QRectF& canvas) const {
  drawImageUpright(painter, canvas, image_);
}

void RedactionImageRep::draw(QPainter& painter, const QRectF& canvas) const {
  painter.save();
  painter.setClipRect(canvas, Qt::IntersectClip);
  const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
  // Nearest-neighbour enlargement keeps the blocks square and sharp.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const double f = canvas.width() / std::max(blocks_.width, 1);
  const double gw = blocks_.grid.width(), gh = blocks_.grid.height();
  const QRectF gridRect(canvas.left(), canvas.top() + (blocks_.height - blocks_.side * gh) * f,
                        blocks_.side * gw * f, blocks_.side * gh * f);
  drawImageUpright(painter, gridRect, blocks_.grid);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  const double k = canvas.width() / std::max(logicalSize().width(), 1.0);
  for (const Part& part : parts_) {
    if (!part.image) continue;
    const QRectF frame(canvas.left() + part.frame.left() * k, canvas.top() + part.frame.top() * k,
                       part.frame.width() * k, part.frame.height() * k);
    drawImageUpright(painter, frame, *part.image);
  }
  painter.restore();
}

namespace {

// The picture's pixels (origin bottom-left) under `rect`, with the one-pixel seam every blurred part has.
QRect coveredPixels(const RedactionBlocks& blocks, const QRectF& rect, QSizeF logicalSize) {
  const double k = blocks.width / std::max(logicalSize.width(), 1.0);
  const QRectF scaled(rect.left() * k - 1, rect.top() * k - 1, rect.width() * k + 2, rect.height() * k + 2);
  return scaled.toAlignedRect().intersected(QRect(0, 0, blocks.width, blocks.height));
}

RedactionImageRep::Part partOver(const RedactionBlocks& blocks, double radius, const QRect& pixels, QSizeF logicalSize) {
  const double k = blocks.width / std::max(logicalSize.width(), 1.0);
  RedactionImageRep::Part part{QRectF(pixels.x() / k, pixels.y() / k, pixels.width() / k, pixels.height() / k),
                               std::nullopt};
  if (!pixels.isEmpty()) part.image = blocks.blurredImage(radius, pixels);
  return part;
}

// Past this many pieces the union of a strength's blur items is blurred as its bounding rectangle.
constexpr int maximumBlurPieces = 16;

}  // namespace

RedactionImageRep::Part RedactionImageRep::blurPart(const RedactionBlocks& blocks, double radius, const QRectF& rect,
                                                    QSizeF logicalSize) {
  return partOver(blocks, radius, coveredPixels(blocks, rect, logicalSize), logicalSize);
}

RedactionImagePtr RedactionImageRep::image(RedactionBlocks blocks, std::vector<Part> parts, QSizeF logicalSize) {
  return std::make_shared<RedactionImageRep>(std::move(blocks), std::move(parts), logicalSize);
}

void RenderAssets::setMosaic(RedactionImagePtr image, RedactionStrength strength) {
  applyStrength(mosaics, mosaic, std::move(image), strength);
}

void RenderAssets::setBlur(RedactionImagePtr image, RedactionStrength strength) {
  applyStrength(blurs, blur, std::move(image), strength);
}

void RenderAssets::merge(const RenderAssets& other) {
  if (other.mosaic) mosaic = other.mosaic;
  if (other.blur) blur = other.blur;
  for (const auto& [strength, image] : other.mosaics) mosaics[strength] = image;
  for (const auto& [strength, image] : other.blurs) blurs[strength] = image;
}

namespace RedactionAssets {

RenderAssets makeAssets(const QImage& image, const std::vector<AnnotationItem>& items, const QUuid& seed,
                        QSizeF logicalSize) {
  RenderAssets assets;
  const double k = pixelScale(image, logicalSize);
  std::set<RedactionStrength> mosaicStrengths, blurStrengths;
  for (const auto& item : items) {
    if (item.tool == AnnotationTool::mosaic) mosaicStrengths.insert(item.strength);
    if (item.tool == AnnotationTool::blur) blurStrengths.insert(item.strength);
  }
  for (RedactionStrength s : mosaicStrengths) {
    auto blocks = RedactionBlocks::make(image, seed, RedactionStrengths::mosaicBlockSize(s) * k);
    assets.setMosaic(blocks ? RedactionImageRep::image(std::move(*blocks), {}, logicalSize) : nullptr, s);
  }
  for (RedactionStrength s : blurStrengths) {
    const double radius = RedactionStrengths::blurRadius(s) * k;
    auto blocks = RedactionBlocks::make(image, seed, radius * 0.5);
    if (!blocks) {
      assets.setBlur(nullptr, s);
      continue;
    }
    // The union of the strength's items is blurred once, piece by piece: items over the same place share their
    // pixels, so a thousand whole-picture blurs hold one picture, not a thousand. Each piece is blurred with its
    // surroundings, so its pixels are those of the item's own patch.
    QRegion covered;
    for (const auto& item : items)
      if (item.tool == AnnotationTool::blur && item.strength == s)
        covered += coveredPixels(*blocks, item.rect(), logicalSize);
    std::vector<QRect> pieces(covered.begin(), covered.end());
    if (covered.rectCount() > maximumBlurPieces) pieces = {covered.boundingRect()};
    std::vector<RedactionImageRep::Part> parts;
    for (const QRect& piece : pieces) parts.push_back(partOver(*blocks, radius, piece, logicalSize));
    assets.setBlur(RedactionImageRep::image(std::move(*blocks), std::move(parts), logicalSize), s);
  }
  return assets;
}

RenderAssets makeAssets(const QImage& image, const std::set<RedactionStrength>& mosaics,
                        const std::set<RedactionStrength>& blurs, const QUuid& seed, QSizeF logicalSize) {
  RenderAssets assets;
  const double k = pixelScale(image, logicalSize);
  for (RedactionStrength s : mosaics) {
    auto blocks = RedactionBlocks::make(image, seed, RedactionStrengths::mosaicBlockSize(s) * k);
    if (!blocks) continue;
    assets.setMosaic(std::make_shared<RedactionBitmap>(blocks->enlarged(), logicalSize), s);
  }
  for (RedactionStrength s : blurs) {
    const double radius = RedactionStrengths::blurRadius(s) * k;
    auto blocks = RedactionBlocks::make(image, seed, radius * 0.5);
    if (!blocks) continue;
    auto blurred = blocks->blurredImage(radius, QRect(0, 0, blocks->width, blocks->height));
    if (!blurred) continue;
    assets.setBlur(std::make_shared<RedactionBitmap>(std::move(*blurred), logicalSize), s);
  }
  return assets;
}

}  // namespace RedactionAssets
}  // namespace pictavo
