#pragma once

#include "annotate/annotation_item.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QUuid>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QPainter;

namespace pictavo {

// SplitMix64, seeded from a UUID, so one document always renders the same redaction noise.
struct SeededGenerator {
  std::uint64_t state = 0;

  explicit SeededGenerator(std::uint64_t seed) : state(seed) {}
  // The seed's bytes, most significant first, are b0^b8, b1^b9, ..., b7^b15.
  explicit SeededGenerator(const QUuid& uuid);
  std::uint64_t next();
};

// A grid with one pixel per mosaic block, jittered from the seed: the only thing redaction images are made
// of, so the hidden pixels never reach the output directly.
struct RedactionBlocks {
  QImage grid;     // gw × gh, RGBA8888 premultiplied, sRGB; row 0 is the top of the picture
  int side = 2;    // block side in pixels of the base image
  int width = 0;   // pixel size of the base image
  int height = 0;

  static std::optional<RedactionBlocks> make(const QImage& image, const QUuid& seed, double side);
  // The enlarged grid blurred with edges clamped, cut to `rect` (pixels, origin bottom-left).
  std::optional<QImage> blurredImage(double radius, const QRect& rect) const;
  // The enlarged grid over the whole picture, W × H pixels.
  QImage enlarged() const;
};

// An image of the whole picture in annotation space that knows how to draw itself into a canvas rectangle.
class RedactionImage {
 public:
  explicit RedactionImage(QSizeF logicalSize) : logicalSize_(logicalSize) {}
  virtual ~RedactionImage() = default;
  QSizeF logicalSize() const { return logicalSize_; }
  // Fills `canvas` (annotation space, y-up) with the picture.
  virtual void draw(QPainter& painter, const QRectF& canvas) const = 0;

 private:
  QSizeF logicalSize_;
};

using RedactionImagePtr = std::shared_ptr<const RedactionImage>;

// A finished full-size bitmap (preview assets).
class RedactionBitmap final : public RedactionImage {
 public:
  RedactionBitmap(QImage image, QSizeF logicalSize) : RedactionImage(logicalSize), image_(std::move(image)) {}
  const QImage& image() const { return image_; }
  void draw(QPainter& painter, const QRectF& canvas) const override;

 private:
  QImage image_;
};

// Draws the block grid enlarged at drawing time, plus exactly blurred patches, instead of holding a full-size
// bitmap (document assets).
class RedactionImageRep final : public RedactionImage {
 public:
  struct Part {
    QRectF frame;                 // logical points
    std::optional<QImage> image;  // the blurred pixels of that frame
  };

  RedactionImageRep(RedactionBlocks blocks, std::vector<Part> parts, QSizeF logicalSize)
      : RedactionImage(logicalSize), blocks_(std::move(blocks)), parts_(std::move(parts)) {}
  const RedactionBlocks& blocks() const { return blocks_; }
  const std::vector<Part>& parts() const { return parts_; }
  void draw(QPainter& painter, const QRectF& canvas) const override;

  static Part blurPart(const RedactionBlocks& blocks, double radius, const QRectF& rect, QSizeF logicalSize);
  static RedactionImagePtr image(RedactionBlocks blocks, std::vector<Part> parts, QSizeF logicalSize);

 private:
  RedactionBlocks blocks_;
  std::vector<Part> parts_;
};

// The prepared mosaic and blur images of one picture by strength: medium in the single fields, light and
// strong in the tables. Empty assets are valid and mean nothing is prepared.
struct RenderAssets {
  RedactionImagePtr mosaic;
  RedactionImagePtr blur;
  std::map<RedactionStrength, RedactionImagePtr> mosaics;
  std::map<RedactionStrength, RedactionImagePtr> blurs;

  RenderAssets() = default;
  RenderAssets(RedactionImagePtr mosaic, RedactionImagePtr blur) : mosaic(std::move(mosaic)), blur(std::move(blur)) {}

  void setMosaic(RedactionImagePtr image, RedactionStrength strength);
  void setBlur(RedactionImagePtr image, RedactionStrength strength);
  void merge(const RenderAssets& other);
  bool isEmpty() const { return !mosaic && !blur && mosaics.empty() && blurs.empty(); }
};

namespace RedactionAssets {
// Lazily drawn assets for a document: exactly the strengths its mosaic and blur items use.
RenderAssets makeAssets(const QImage& image, const std::vector<AnnotationItem>& items, const QUuid& seed,
                        QSizeF logicalSize);
// Finished full-size images for previews; safe on any thread.
RenderAssets makeAssets(const QImage& image, const std::set<RedactionStrength>& mosaics,
                        const std::set<RedactionStrength>& blurs, const QUuid& seed, QSizeF logicalSize);
}  // namespace RedactionAssets

// Draws `image` into `target` (annotation space, y-up) the right way up, whatever the painter's y direction.
void drawImageUpright(QPainter& painter, const QRectF& target, const QImage& image);

}  // namespace pictavo
