#include "annotate/annotation_renderer.h"
#include "annotate/redaction_assets.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace pictavo {
namespace {

QUuid fixedSeed(uint n) { return QUuid(n, 0x1234, 0x5678, 1, 2, 3, 4, 5, 6, 7, 8); }

QImage texturedImage(int w, int h, unsigned seed) {
  QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
  std::mt19937 random(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(random() % 256, random() % 256, random() % 256));
  return image;
}

// A secret the redaction must hide: a fine checkerboard of one-pixel cells in a random on/off pattern.
QImage secretPattern(int w, int h, std::vector<int>& bits) {
  QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
  std::mt19937 random(42);
  bits.assign(std::size_t(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int bit = random() & 1;
      bits[std::size_t(y) * w + x] = bit;
      image.setPixel(x, y, bit ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }
  return image;
}

double correlation(const std::vector<int>& bits, const QImage& rendered) {
  const int w = rendered.width(), h = rendered.height();
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  const double n = double(w) * h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double a = bits[std::size_t(y) * w + x];
      const double b = qGray(rendered.pixel(x, y));
      sx += a, sy += b, sxx += a * a, syy += b * b, sxy += a * b;
    }
  const double cov = sxy / n - sx / n * sy / n;
  const double va = sxx / n - (sx / n) * (sx / n), vb = syy / n - (sy / n) * (sy / n);
  if (va <= 0 || vb <= 0) return 0;
  return cov / std::sqrt(va * vb);
}

QImage render(const QImage& base, const std::vector<AnnotationItem>& items, const RenderAssets& assets) {
  QImage out = base.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&out);
  painter.translate(0, out.height());
  painter.scale(1, -1);
  AnnotationRenderer::draw(painter, items, assets, QRectF(0, 0, out.width(), out.height()));
  return out;
}

TEST(SeededGenerator, SeedFromUuidBytesAndSplitMixOutput) {
  const QUuid uuid = QUuid::fromRfc4122(QByteArray::fromHex("000102030405060708090a0b0c0d0e0f"));
  SeededGenerator generator(uuid);
  EXPECT_EQ(generator.state, 0x0808080808080808ull);
  SeededGenerator zero(0);
  // The first SplitMix64 output for seed 0.
  EXPECT_EQ(zero.next(), 0xE220A8397B1DCDAFull);
}

TEST(RedactionBlocks, SideAndGridSize) {
  const QImage image = texturedImage(100, 50, 1);
  struct Case {
    double requested;
    int side, gw, gh;
  };
  for (const Case& c : {Case{1.4, 2, 50, 25}, Case{2.5, 3, 34, 17}, Case{12, 12, 9, 5}, Case{24.0, 24, 5, 3}}) {
    auto blocks = RedactionBlocks::make(image, fixedSeed(1), c.requested);
    ASSERT_TRUE(blocks);
    EXPECT_EQ(blocks->side, c.side) << c.requested;
    EXPECT_EQ(blocks->grid.size(), QSize(c.gw, c.gh)) << c.requested;
  }
}

TEST(RedactionBlocks, SameSeedSameGridOtherSeedOtherGrid) {
  const QImage image = texturedImage(120, 80, 2);
  const QUuid seed = fixedSeed(1);
  const auto a = RedactionBlocks::make(image, seed, 6);
  const auto b = RedactionBlocks::make(image, seed, 6);
  const auto c = RedactionBlocks::make(image, fixedSeed(2), 6);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->grid, b->grid);
  EXPECT_NE(a->grid, c->grid);
}

TEST(RedactionBlocks, UniformImageKeepsItsColourAndPremultipliedDataStaysValid) {
  QImage flat(40, 30, QImage::Format_RGBA8888_Premultiplied);
  flat.fill(QColor(10, 200, 30));
  auto blocks = RedactionBlocks::make(flat, fixedSeed(1), 7);
  ASSERT_TRUE(blocks);
  for (int y = 0; y < blocks->grid.height(); ++y)
    for (int x = 0; x < blocks->grid.width(); ++x) EXPECT_EQ(blocks->grid.pixel(x, y), qRgb(10, 200, 30));

  QImage translucent = texturedImage(64, 64, 3);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const QRgb p = translucent.pixel(x, y);
      translucent.setPixelColor(x, y, QColor(qRed(p), qGreen(p), qBlue(p), (x * 4) % 256));
    }
  auto jittered = RedactionBlocks::make(translucent, fixedSeed(1), 3);
  ASSERT_TRUE(jittered);
  for (int y = 0; y < jittered->grid.height(); ++y) {
    const uchar* row = jittered->grid.constScanLine(y);
    for (int x = 0; x < jittered->grid.width(); ++x)
      for (int c = 0; c < 3; ++c) ASSERT_LE(row[x * 4 + c], row[x * 4 + 3]);
  }
}

// Black text on white is grey wherever it is smoothed: its blocks stay grey at every strength, only lighter or
// darker, never tinted.
TEST(RedactionBlocks, GreyTextGivesGreyBlocks) {
  QImage text(360, 120, QImage::Format_RGBA8888_Premultiplied);
  text.fill(Qt::white);
  {
    QPainter painter(&text);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int line = 0; line < 5; ++line)
      painter.drawText(QPoint(8, 20 + line * 22), QStringLiteral("Invoice 2026-118 due on 14 March, total 1,240.50"));
  }
  for (const double side : {4.0, 8.0, 14.0}) {
    for (uint seed = 1; seed <= 3; ++seed) {
      const auto blocks = RedactionBlocks::make(text, fixedSeed(seed), side);
      ASSERT_TRUE(blocks);
      int tinted = 0;
      for (int y = 0; y < blocks->grid.height(); ++y)
        for (int x = 0; x < blocks->grid.width(); ++x) {
          const QRgb p = blocks->grid.pixel(x, y);
          if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)) ++tinted;
        }
      EXPECT_EQ(tinted, 0) << "side " << side << ", seed " << seed;
    }
  }
}

// The enlarged grid meets the picture's top-left corner and overhangs right and bottom.
TEST(RedactionBlocks, EnlargedGridIsTopLeftAligned) {
  QImage image(100, 50, QImage::Format_RGBA8888_Premultiplied);
  image.fill(QColor(Qt::black));
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) image.setPixel(x, y, qRgb(255, 255, 255));
  auto blocks = RedactionBlocks::make(image, fixedSeed(1), 12);
  ASSERT_TRUE(blocks);
  const QImage big = blocks->enlarged();
  ASSERT_EQ(big.size(), QSize(100, 50));
  // The top-left block is white; its neighbours are black, so jitter may borrow either, but all of it is one colour.
  const QRgb corner = big.pixel(0, 0);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(big.pixel(x, y), corner);
}

TEST(RedactionSecrets, PatternCannotBeRecoveredFromMosaicOrBlur) {
  std::vector<int> bits;
  const QImage secret = secretPattern(160, 120, bits);
  const QSizeF size(160, 120);
  const QUuid seed(QStringLiteral("{3F2504E0-4F89-11D3-9A0C-0305E82C3301}"));
  // Each output block is a jittered average of many secret pixels: some statistical trace is unavoidable, but
  // far too little to read a single pixel back.
  for (auto tool : {AnnotationTool::mosaic, AnnotationTool::blur}) {
    for (RedactionStrength strength : allCases<RedactionStrength>()) {
      AnnotationItem item(tool, {}, StrokeSize::medium, {0, 0}, {160, 120});
      item.mosaicShape = MosaicShape::rectangle;
      item.strength = strength;
      const auto documentAssets = RedactionAssets::makeAssets(secret, {item}, seed, size);
      const QImage fromDocument = render(secret, {item}, documentAssets);
      EXPECT_LT(std::abs(correlation(bits, fromDocument)), 0.1) << int(tool) << " " << int(strength);

      std::set<RedactionStrength> one{strength};
      const auto previewAssets = RedactionAssets::makeAssets(
          secret, tool == AnnotationTool::mosaic ? one : std::set<RedactionStrength>{},
          tool == AnnotationTool::blur ? one : std::set<RedactionStrength>{}, seed, size);
      const QImage fromPreview = render(secret, {item}, previewAssets);
      EXPECT_LT(std::abs(correlation(bits, fromPreview)), 0.1) << int(tool) << " " << int(strength);
    }
  }
  // The measure itself does see an unredacted picture.
  EXPECT_GT(correlation(bits, secret), 0.99);
}

TEST(RedactionAssets, DocumentAssetsHoldExactlyTheStrengthsInUse) {
  const QImage image = texturedImage(60, 40, 4);
  EXPECT_TRUE(RedactionAssets::makeAssets(image, {}, fixedSeed(1), {60, 40}).isEmpty());
  AnnotationItem light(AnnotationTool::mosaic, {}, StrokeSize::small, {0, 0}, {10, 10});
  light.strength = RedactionStrength::light;
  const auto assets = RedactionAssets::makeAssets(image, {light}, fixedSeed(1), {60, 40});
  EXPECT_FALSE(assets.mosaic);
  EXPECT_EQ(assets.mosaics.size(), 1u);
  EXPECT_TRUE(assets.mosaics.count(RedactionStrength::light));

  AnnotationItem outside(AnnotationTool::blur, {}, StrokeSize::small, {500, 500}, {600, 600});
  const auto blurAssets = RedactionAssets::makeAssets(image, {outside}, fixedSeed(1), {60, 40});
  auto rep = std::dynamic_pointer_cast<const RedactionImageRep>(blurAssets.blur);
  ASSERT_TRUE(rep);
  EXPECT_TRUE(std::none_of(rep->parts().begin(), rep->parts().end(), [](const auto& part) { return part.image; }));
}

// Blur items of one strength share their blurred pixels: however many overlap, the assets hold about one picture's
// worth, and every item draws as it would from a patch of its own.
TEST(RedactionAssets, OverlappingBlursShareOnePatchAndDrawAsTheirOwn) {
  const QImage image = texturedImage(160, 120, 6);
  const QSizeF size(160, 120);
  const auto blur = [](QRectF rect) {
    AnnotationItem item(AnnotationTool::blur, {}, StrokeSize::small, rect.topLeft(), rect.bottomRight());
    item.strength = RedactionStrength::strong;
    return item;
  };
  struct Case {
    const char* name;
    std::vector<AnnotationItem> items;
    std::size_t maximumParts;
  };
  std::vector<AnnotationItem> thousand(1000, blur({0, 0, 160, 120}));
  std::vector<AnnotationItem> scattered;
  for (int i = 0; i < 40; ++i) scattered.push_back(blur({double(i * 3 % 140), double(i * 7 % 100), 20, 15}));
  const Case cases[] = {
      {"a thousand over the whole picture", thousand, 1},
      {"two apart", {blur({5, 5, 30, 20}), blur({100, 80, 40, 30})}, 2},
      {"forty scattered", scattered, std::size_t(16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RenderAssets shared = RedactionAssets::makeAssets(image, c.items, fixedSeed(3), size);
    const auto rep = std::dynamic_pointer_cast<const RedactionImageRep>(shared.blurs.at(RedactionStrength::strong));
    ASSERT_TRUE(rep);
    EXPECT_LE(rep->parts().size(), c.maximumParts);

    // Each item's own patch, as a renderer that blurs item by item would have it.
    const double radius = RedactionStrengths::blurRadius(RedactionStrength::strong);
    std::vector<RedactionImageRep::Part> own;
    for (const AnnotationItem& item : c.items)
      if (own.size() < 50) own.push_back(RedactionImageRep::blurPart(rep->blocks(), radius, item.rect(), size));
    RenderAssets separate;
    separate.setBlur(RedactionImageRep::image(rep->blocks(), own, size), RedactionStrength::strong);
    const std::vector<AnnotationItem> drawn(c.items.begin(), c.items.begin() + std::min<std::size_t>(c.items.size(), 50));
    EXPECT_EQ(render(image, drawn, shared), render(image, drawn, separate));
  }
}

// A blurred part computed from a small region equals the same region of a whole-picture blur.
TEST(RedactionAssets, BlurredPartMatchesTheWholePictureBlur) {
  const QImage image = texturedImage(200, 150, 5);
  auto blocks = RedactionBlocks::make(image, fixedSeed(1), 5);
  ASSERT_TRUE(blocks);
  const auto whole = blocks->blurredImage(10, QRect(0, 0, 200, 150));
  const QRect part(50, 40, 30, 20);  // y-up pixels
  const auto piece = blocks->blurredImage(10, part);
  ASSERT_TRUE(whole && piece);
  EXPECT_EQ(*piece, whole->copy(QRect(50, 150 - 40 - 20, 30, 20)));
}

TEST(RedactionAssets, SettersAndMerge) {
  RenderAssets assets;
  auto image = std::make_shared<RedactionBitmap>(QImage(2, 2, QImage::Format_RGBA8888_Premultiplied), QSizeF(2, 2));
  assets.setMosaic(image, RedactionStrength::medium);
  assets.setBlur(image, RedactionStrength::strong);
  EXPECT_EQ(assets.mosaic, image);
  EXPECT_EQ(assets.blurs.at(RedactionStrength::strong), image);
  assets.setBlur(nullptr, RedactionStrength::strong);
  EXPECT_TRUE(assets.blurs.empty());
  RenderAssets other;
  other.setMosaic(image, RedactionStrength::light);
  assets.merge(other);
  EXPECT_EQ(assets.mosaic, image);
  EXPECT_EQ(assets.mosaics.size(), 1u);
}

}  // namespace
}  // namespace pictavo
