#include "imagelib/png_path.h"

#include "imagelib/image_fidelity.h"
#include "imagelib/metadata.h"
#include "imagelib/png_chunks.h"
#include "imagelib/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace pictavo::imagelib {
namespace {

using namespace testing;

Parameters lossless(bool keepMetadata = false, std::uint8_t preset = 2) {
  Parameters p;
  p.pngLossless = 1;
  p.pngPreset = preset;
  p.keepMetadata = keepMetadata;
  return p;
}

std::vector<std::string> chunkNames(ByteView png) {
  std::vector<std::string> names;
  const auto chunks = parsePngChunks(png).value();
  for (const auto& c : chunks) names.emplace_back(c.typeName());
  return names;
}

Bytes withChunks(Bytes png, const std::vector<PngChunk>& before, const std::vector<PngChunk>& after = {}) {
  auto chunks = parsePngChunks(png).value();
  chunks.insert(chunks.begin() + 1, before.begin(), before.end());
  chunks.insert(chunks.end() - 1, after.begin(), after.end());
  return serializePngChunks(chunks);
}

TEST(ImageLibPngLossless, EveryLayoutKeepsItsPixelsAndPassesPngcheck) {
  const Image shot = screenshot(97, 61);
  Bytes grey1(((97 + 7) / 8) * 61);
  for (std::size_t i = 0; i < grey1.size(); ++i) grey1[i] = static_cast<std::uint8_t>(i * 37);
  Bytes rgb16(97 * 61 * 6);
  for (std::size_t i = 0; i < rgb16.size(); ++i) rgb16[i] = static_cast<std::uint8_t>((i * 13) ^ (i >> 3));
  Bytes rgb16Reducible(97 * 61 * 6);
  for (std::size_t i = 0; i < rgb16Reducible.size(); i += 2) rgb16Reducible[i] = rgb16Reducible[i + 1] = shot.pixels[(i / 2) % shot.pixels.size()];
  Bytes indices(97 * 61);
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>((i / 97 + i % 97 / 10) % 3);
  struct Case {
    const char* name;
    Bytes png;
  };
  const Case cases[] = {
      {"rgba", pngOf(shot)},
      {"rgb", pngOf(screenshot(97, 61, 3))},
      {"grey", pngOf(screenshot(97, 61, 1))},
      {"grey and alpha", pngOf(screenshot(97, 61, 2))},
      {"grey 1-bit", rawPng(97, 61, 1, 0, grey1)},
      {"rgb 16-bit", rawPng(97, 61, 16, 2, rgb16)},
      {"rgb 16-bit that fits 8 bits", rawPng(97, 61, 16, 2, rgb16Reducible)},
      {"interlaced", rawPng(97, 61, 8, 6, shot.pixels, true)},
      {"palette", rawPng(97, 61, 8, 3, indices, false, {{{255, 0, 0}}, {{0, 255, 0}}, {{0, 0, 255}}})},
  };
  for (const auto& c : cases) {
    for (std::uint8_t preset : {0, 3, 6}) {
      SCOPED_TRACE(std::string(c.name) + " preset " + std::to_string(preset));
      const Bytes out = compress_png(c.png, lossless(false, preset), std::nullopt).value();
      EXPECT_LE(out.size(), c.png.size());
      EXPECT_TRUE(samePixels(peerDecode(out), peerDecode(c.png)));
      const auto check = runTool("pngcheck -q", out, "lossless.png");
      EXPECT_EQ(check.status, 0) << check.output;
    }
  }
}

// A screen larger than the optimiser's units of work: its filterings run in bands of rows and its rows are
// compressed in pieces, which must join into the same pixels, and into the same bytes however many threads
// took the bands (a caller below the process's priority takes them all itself).
TEST(ImageLibPngLossless, AScreenOfManyBandsAndPiecesKeepsItsPixels) {
  Image shot = screenshot(1400, 2100, 3);
  for (std::size_t i = 0; i < shot.pixels.size(); i += 7) shot.pixels[i] = static_cast<std::uint8_t>(shot.pixels[i] ^ (i % 5));
  const Bytes png = pngOf(shot);
  const Bytes out = compress_png(png, lossless(false, 3), std::nullopt).value();
  EXPECT_LT(out.size(), png.size());
  EXPECT_TRUE(samePixels(peerDecode(out), peerDecode(png)));
  const auto check = runTool("pngcheck -q", out, "lossless.png");
  EXPECT_EQ(check.status, 0) << check.output;
  if (::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid())) >= 19) return;
  Bytes alone;
  std::thread([&] {
    const auto thread = static_cast<id_t>(::gettid());
    ASSERT_EQ(::setpriority(PRIO_PROCESS, thread, std::min(::getpriority(PRIO_PROCESS, thread) + 10, 19)), 0);
    alone = compress_png(png, lossless(false, 3), std::nullopt).value();
  }).join();
  EXPECT_EQ(alone, out);
}

// The colours, the palette and the grey depth are found a band of rows at a time: what each band finds must add
// up to what the whole picture needs, in the order a single pass meets it.
TEST(ImageLibPngLossless, ColoursFirstMetInLaterBandsCountForTheWholePicture) {
  constexpr std::uint32_t kWidth = 64, kHeight = 700, kBandOf = 140;  // five bands or more, whatever their height
  struct Case {
    const char* name;
    std::uint32_t newPerStretch;  // colours first met in each stretch of kBandOf rows
    std::uint8_t colourType;
    std::uint8_t depth;
  };
  const Case cases[] = {
      {"a palette of colours met band after band", 50, 3, 8},
      {"more than a palette holds, no band alone", 60, 2, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Image shot = screenshot(kWidth, kHeight, 3);
    std::vector<std::array<std::uint8_t, 3>> firstMet;
    std::vector<bool> met(5 * c.newPerStretch);
    for (std::uint32_t y = 0; y < kHeight; ++y)
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        const std::uint32_t k = (y / kBandOf) * c.newPerStretch + (y * kWidth + x) % c.newPerStretch;
        const std::array<std::uint8_t, 3> colour{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8), 7};
        if (!met[k]) firstMet.push_back(colour);
        met[k] = true;
        std::memcpy(&shot.pixels[(std::size_t{y} * kWidth + x) * 3], colour.data(), 3);
      }
    const Bytes png = pngOf(shot);
    const Bytes out = compress_png(png, lossless(false, 3), std::nullopt).value();
    EXPECT_TRUE(samePixels(peerDecode(out), peerDecode(png)));
    const auto chunks = parsePngChunks(out).value();
    EXPECT_EQ(chunks[0].data[9], c.colourType);
    EXPECT_EQ(chunks[0].data[8], c.depth);
    if (c.colourType != 3) continue;
    const auto plte = std::find_if(chunks.begin(), chunks.end(), [](const PngChunk& k) { return k.is("PLTE"); });
    ASSERT_NE(plte, chunks.end());
    ASSERT_EQ(plte->data.size(), firstMet.size() * 3);
    for (std::size_t i = 0; i < firstMet.size(); ++i)
      EXPECT_EQ(0, std::memcmp(&plte->data[i * 3], firstMet[i].data(), 3)) << "entry " << i;
  }

  // Black and white above, every grey in the last rows: the picture needs eight bits a grey, not one.
  Image grey = screenshot(300, kHeight, 1);
  for (std::uint32_t y = 0; y < kHeight; ++y)
    for (std::uint32_t x = 0; x < 300; ++x)
      grey.pixels[std::size_t{y} * 300 + x] = y < kHeight - 8 ? ((x / 7 + y) % 2) * 255 : static_cast<std::uint8_t>(x);
  const Bytes png = pngOf(grey);
  const Bytes out = compress_png(png, lossless(false, 3), std::nullopt).value();
  EXPECT_TRUE(samePixels(peerDecode(out), peerDecode(png)));
  const auto header = parsePngChunks(out).value()[0];
  EXPECT_EQ(header.data[9], 0);
  EXPECT_EQ(header.data[8], 8);
}

TEST(ImageLibPngLossless, PresetsAboveSixActAsSixAndExhaustiveIgnoresThePreset) {
  const Bytes png = pngOf(screenshot(60, 40));
  const Bytes six = compress_png(png, lossless(false, 6), std::nullopt).value();
  for (std::uint8_t preset : {7, 42, 255}) EXPECT_EQ(compress_png(png, lossless(false, preset), std::nullopt).value(), six);
  Parameters exhaustive = lossless(false, 0);
  exhaustive.pngExhaustiveDeflate = 1;
  const Bytes a = compress_png(png, exhaustive, std::nullopt).value();
  exhaustive.pngPreset = 6;
  EXPECT_EQ(compress_png(png, exhaustive, std::nullopt).value(), a);
  EXPECT_TRUE(samePixels(peerDecode(a), peerDecode(png)));
}

TEST(ImageLibPngLossless, SafeStripKeepsOnlyWhatAffectsDisplay) {
  const Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'};
  const Bytes base = pngOf(screenshot(300, 200));
  const Bytes png = withChunks(base,
                               {makePngChunk("gAMA", {0, 0, 0xB1, 0x8F}), makePngChunk("sRGB", {0}),
                                makePngChunk("pHYs", {0, 0, 0x16, 0x25, 0, 0, 0x16, 0x25, 1}),
                                makePngChunk("tEXt", text), makePngChunk("tIME", {7, 0xE8, 1, 1, 0, 0, 0})},
                               {makePngChunk("eXIf", orientationBlock(6)), makePngChunk("iDOT", Bytes(28, 0))});
  Parameters p = lossless(false);
  p.keepOrientation = 1;
  const auto names = chunkNames(compress_png(png, p, std::nullopt).value());
  EXPECT_EQ(std::count(names.begin(), names.end(), "eXIf"), 1) << "only the orientation-only block";
  for (const char* gone : {"gAMA", "tEXt", "tIME", "iDOT"}) EXPECT_EQ(std::count(names.begin(), names.end(), gone), 0) << gone;
  for (const char* kept : {"sRGB", "pHYs"}) EXPECT_EQ(std::count(names.begin(), names.end(), kept), 1) << kept;
  const Bytes out = compress_png(png, p, std::nullopt).value();
  EXPECT_EQ(read_orientation(out), 6);

  const auto keptAll = chunkNames(compress_png(png, lossless(true), std::nullopt).value());
  for (const char* kept : {"gAMA", "sRGB", "pHYs", "tEXt", "tIME", "eXIf"})
    EXPECT_EQ(std::count(keptAll.begin(), keptAll.end(), kept), 1) << kept;
  EXPECT_EQ(std::count(keptAll.begin(), keptAll.end(), "iDOT"), 0);
}

TEST(ImageLibPngLossless, AnInputItCannotShrinkComesBackUnchanged) {
  const Bytes once = compress_png(pngOf(screenshot(50, 50)), lossless(false, 6), std::nullopt).value();
  const Bytes withText = withChunks(once, {makePngChunk("tEXt", {'a', 0, 'b'})});
  EXPECT_EQ(compress_png(withText, lossless(false, 0), std::nullopt).value(), withText);
}

TEST(ImageLibPngLossy, QuantisesWithTheQualityRange) {
  // A corner of fully transparent pixels that still carry colour, which the palette must not keep.
  Image shot = screenshot(120, 80);
  for (std::uint32_t y = 0; y < 20; ++y)
    for (std::uint32_t x = 0; x < 30; ++x) {
      std::uint8_t* pixel = &shot.pixels[(std::size_t{y} * shot.width + x) * 4];
      pixel[0] = 200, pixel[1] = 90, pixel[2] = 40, pixel[3] = 0;
    }
  const Bytes png = pngOf(shot);
  Parameters p;
  p.pngQuality = 80;
  const Bytes out = compress_png(png, p, std::nullopt).value();
  EXPECT_LT(out.size(), png.size());
  EXPECT_EQ(runTool("pngcheck -q", out, "lossy.png").status, 0);
  const auto chunks = parsePngChunks(out).value();
  EXPECT_EQ(chunks[0].data[9], 3) << "indexed";
  const QImage decoded = peerDecode(out);
  EXPECT_EQ(decoded.size(), QSize(120, 80));
  const auto palette = std::ranges::find_if(chunks, [](const auto& c) { return c.is("PLTE"); });
  const auto alpha = std::ranges::find_if(chunks, [](const auto& c) { return c.is("tRNS"); });
  ASSERT_NE(palette, chunks.end());
  ASSERT_NE(alpha, chunks.end());
  int transparentEntries = 0;
  for (std::size_t i = 0; i < alpha->data.size(); ++i) {
    if (alpha->data[i] != 0) continue;
    ++transparentEntries;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(palette->data[i * 3 + k], 0) << "entry " << i;
  }
  EXPECT_GE(transparentEntries, 1);

  p.pngQuality = 356;  // only the low 8 bits count: 100
  Parameters hundred;
  hundred.pngQuality = 100;
  EXPECT_EQ(compress_png(png, p, std::nullopt).value(), compress_png(png, hundred, std::nullopt).value());
  p.pngQuality = 0;
  EXPECT_TRUE(compress_png(png, p, std::nullopt));
}

// Few colours fit in 1, 2 or 4 bits an index; rows of an odd width end inside a byte. Another decoder must read
// back every pixel, see-through ones included.
TEST(ImageLibPngLossy, SmallPalettesArePackedAndReadBackByAnotherDecoder) {
  const struct {
    int colours;
    int depth;
  } cases[] = {{2, 1}, {4, 2}, {11, 4}, {16, 4}, {40, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colours);
    Image image;
    image.width = 13;
    image.height = 7;
    image.pixels.resize(std::size_t{image.width} * image.height * 4);
    for (std::uint32_t i = 0; i < image.width * image.height; ++i) {
      const int k = int((i * 7 + i / 13) % std::uint32_t(c.colours));
      const std::uint8_t alpha = k == 1 ? 128 : 255;
      const std::array<std::uint8_t, 4> rgba{std::uint8_t(k * 37 % 256), std::uint8_t(255 - k * 23 % 256),
                                              std::uint8_t(k * 91 % 256), alpha};
      std::copy(rgba.begin(), rgba.end(), &image.pixels[std::size_t{i} * 4]);
    }
    Parameters p;
    p.pngQuality = 100;
    const Bytes out = compress_png(pngOf(image), p, std::nullopt).value();
    EXPECT_EQ(runTool("pngcheck -q", out, "packed.png").status, 0);
    EXPECT_EQ(parsePngChunks(out).value()[0].data[8], c.depth);
    const QImage decoded = peerDecode(out).convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(decoded.size(), QSize(13, 7));
    for (int y = 0; y < 7; ++y)
      EXPECT_EQ(0, std::memcmp(decoded.constScanLine(y), &image.pixels[std::size_t(y) * 13 * 4], 13 * 4)) << "row " << y;
  }
}

// Smooth pictures where an undithered palette shows bands: each a function of the position giving RGBA.
struct Gradient {
  const char* name;
  std::array<std::uint8_t, 4> (*pixel)(std::uint32_t x, std::uint32_t y);
};

Image paint(const Gradient& gradient, std::uint32_t width, std::uint32_t height) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.resize(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto rgba = gradient.pixel(x, y);
      std::copy(rgba.begin(), rgba.end(), &image.pixels[(std::size_t{y} * width + x) * 4]);
    }
  return image;
}

std::uint8_t ramp(double value) { return static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0)); }

TEST(ImageLibPngLossy, SmoothPicturesAreDitheredAsFaithfullyAsPngquantDoes) {
  const Gradient gradients[] = {
      {"grey ramp", [](std::uint32_t x, std::uint32_t) { return std::array{ramp(x * 1.3), ramp(x * 1.3), ramp(x * 1.3), std::uint8_t(255)}; }},
      {"backdrop of two colours",
       [](std::uint32_t x, std::uint32_t y) {
         const double t = (x + y) / 300.0;
         return std::array{ramp(40 + 180 * t), ramp(90 + 60 * t), ramp(200 - 120 * t), std::uint8_t(255)};
       }},
      {"radial glow",
       [](std::uint32_t x, std::uint32_t y) {
         const double d = std::hypot(double(x) - 100, double(y) - 50) / 112.0;
         return std::array{ramp(250 - 200 * d), ramp(230 - 150 * d), ramp(120 + 60 * d), std::uint8_t(255)};
       }},
      {"hue sweep under a fade",
       [](std::uint32_t x, std::uint32_t y) {
         const double h = x / 200.0 * 6.28;
         const double v = 1.0 - y / 140.0;
         return std::array{ramp((128 + 127 * std::sin(h)) * v), ramp((128 + 127 * std::sin(h + 2.1)) * v),
                           ramp((128 + 127 * std::sin(h + 4.2)) * v), std::uint8_t(255)};
       }},
      {"soft shadow over white",
       [](std::uint32_t x, std::uint32_t y) {
         const double edge = std::min({double(x), double(y), 199.0 - x, 99.0 - y}) / 30.0;
         return std::array{std::uint8_t(20), std::uint8_t(20), std::uint8_t(30), ramp(200 * (1 - std::min(edge, 1.0)))};
       }},
  };
  Parameters p;
  p.pngQuality = 80;
  for (const auto& gradient : gradients) {
    SCOPED_TRACE(gradient.name);
    const Image original = paint(gradient, 200, 100);
    const Bytes png = pngOf(original);
    const Image ours = decodePngRgba(compress_png(png, p, std::nullopt).value()).value();
    const auto peerFile = tempFile("pngquant-out.png");
    std::filesystem::remove(peerFile);
    // The same quality range as ours (a minimum of 0): a higher minimum makes the library work harder.
    ASSERT_EQ(runTool("pngquant --quality=0-80 --force --output '" + peerFile.string() + "'", png, "gradient.png").status, 0);
    const Image theirs = decodePngRgba(readFile(peerFile)).value();
    const double ourPsnr = blurredPsnr(original, ours);
    const double theirPsnr = blurredPsnr(original, theirs);
    EXPECT_GE(ourPsnr, theirPsnr - 0.1) << "ours " << ourPsnr << " dB, pngquant " << theirPsnr << " dB";
  }
}

// A page of text on white as a capture shows it: dark words and a blue link, their edges smoothed by 4 × 4
// coverage, so the page holds a few dozen colours, fewer than a palette can hold.
Image textPage(std::uint32_t width, std::uint32_t height) {
  Image image{width, height, 4, {}};
  image.pixels.resize(std::size_t{width} * height * 4);
  const auto ink = [](std::uint32_t sx, std::uint32_t sy) {  // in quarter pixels
    const std::uint32_t line = sy / 56, row = sy % 56, column = sx / 26, cell = sx % 26;
    if (row < 8 || row > 42 || cell > 21 || (column * 7 + line * 3) % 9 == 0) return 0;  // leading, gaps, spaces
    const std::uint32_t glyph = (column * 2654435761u + line * 40503u) >> 7;
    const bool stem = cell >= 2 + glyph % 9 && cell < 7 + glyph % 9;
    const bool bar = (row >= 20 + glyph % 5 && row < 25 + glyph % 5) || (glyph & 8 ? row > 37 : row < 13);
    return stem || (bar && cell > 2 && cell < 20) ? (column % 11 == 5 ? 2 : 1) : 0;
  };
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      int dark = 0, blue = 0;
      for (std::uint32_t j = 0; j < 4; ++j)
        for (std::uint32_t i = 0; i < 4; ++i) {
          const int k = ink(x * 4 + i, y * 4 + j);
          dark += k == 1, blue += k == 2;
        }
      const int white = 16 - dark - blue;
      std::uint8_t* p = &image.pixels[(std::size_t{y} * width + x) * 4];
      p[0] = static_cast<std::uint8_t>((white * 255 + dark * 32 + blue * 30) / 16);
      p[1] = static_cast<std::uint8_t>((white * 255 + dark * 32 + blue * 96) / 16);
      p[2] = static_cast<std::uint8_t>((white * 255 + dark * 36 + blue * 200) / 16);
      p[3] = 255;
    }
  return image;
}

// A strip of a photo: soft colour fields under fine noise, many colours and no two rows alike.
Image photoStrip(std::uint32_t width, std::uint32_t height) {
  Image image{width, height, 3, {}};
  image.pixels.resize(std::size_t{width} * height * 3);
  std::uint32_t seed = 99;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      const double n = double(seed >> 24) / 255.0 - 0.5;
      std::uint8_t* p = &image.pixels[(std::size_t{y} * width + x) * 3];
      p[0] = ramp(120 + 90 * std::sin(x / 17.0) + 20 * n);
      p[1] = ramp(110 + 70 * std::cos((x + 2.0 * y) / 23.0) + 16 * n);
      p[2] = ramp(90 + 60 * std::sin(y / 9.0) - 18 * n);
    }
  return image;
}

std::uint64_t pixelHash(const QImage& image) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (int y = 0; y < image.height(); ++y) {
    const uchar* line = image.constScanLine(y);
    for (int i = 0; i < image.width() * 4; ++i) h = (h ^ line[i]) * 0x100000001b3ull;
  }
  return h;
}

// The pixels the lossy path gave these pictures before its writer learnt other ways to store them; however the
// palette and rows are stored, another decoder must read back exactly these.
TEST(ImageLibPngLossy, TheWriterKeepsTheQuantisedPixels) {
  const Gradient backdrop{"backdrop", [](std::uint32_t x, std::uint32_t y) {
                            const double t = (x + y) / 300.0;
                            return std::array{ramp(40 + 180 * t), ramp(90 + 60 * t), ramp(200 - 120 * t),
                                              std::uint8_t(255)};
                          }};
  const struct {
    const char* name;
    Image image;
    std::uint64_t expected;
  } rows[] = {
      {"text on white", textPage(240, 90), 0x45f24fb00f6a12f6ull},
      {"gradient", paint(backdrop, 200, 100), 0x5f50a7a5d2f8fde3ull},
      {"photo strip", photoStrip(220, 36), 0xef18e94391c5ac33ull},
      {"window with a translucent edge", screenshot(150, 80, 4), 0x66b07a26e3dade25ull},
      {"text page of several deflate pieces", textPage(1400, 800), 0x2774fa39569b0ec9ull},
  };
  Parameters p;
  p.pngQuality = 80;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes out = compress_png(pngOf(row.image), p, std::nullopt).value();
    EXPECT_EQ(runTool("pngcheck -q", out, "lossy.png").status, 0);
    const QImage decoded = peerDecode(out);
    ASSERT_EQ(decoded.size(), QSize(int(row.image.width), int(row.image.height)));
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(pixelHash(decoded)));
    EXPECT_EQ(pixelHash(decoded), row.expected) << "0x" << hash << ", " << out.size() << " bytes";
  }
}

// A page of few colours is where pngquant's usual range (65-80) and ours (0-80) part: the library aims finer when
// a picture has no more colours than a palette holds and the minimum is above 0, so pngquant at 65-80 scores about
// a decibel higher there. At the same range the two must agree.
TEST(ImageLibPngLossy, AFewColourTextPageIsQuantisedAsPngquantDoesAtTheSameRange) {
  const Image original = textPage(480, 200);
  const Bytes png = pngOf(original);
  Parameters p;
  p.pngQuality = 80;
  const Image ours = decodePngRgba(compress_png(png, p, std::nullopt).value()).value();
  const auto peerFile = tempFile("pngquant-text.png");
  std::filesystem::remove(peerFile);
  ASSERT_EQ(runTool("pngquant --quality=0-80 --force --output '" + peerFile.string() + "'", png, "text.png").status, 0);
  const Image theirs = decodePngRgba(readFile(peerFile)).value();
  const double ourPsnr = blurredPsnr(original, ours), theirPsnr = blurredPsnr(original, theirs);
  EXPECT_NEAR(ourPsnr, theirPsnr, 0.1) << "ours " << ourPsnr << " dB, pngquant " << theirPsnr << " dB";
}

TEST(ImageLibPngLossy, CarriesProfileAndExifIntoPlace) {
  const Bytes profile(500, 3);
  Bytes png = write_container_metadata(pngOf(screenshot(40, 30)), profile, orientationBlock(6)).value();
  png = withChunks(png, {makePngChunk("tEXt", {'a', 0, 'b'}), makePngChunk("gAMA", {0, 0, 0xB1, 0x8F})});
  Parameters p;
  p.keepMetadata = 1;
  const Bytes out = compress_png(png, p, std::nullopt).value();
  const auto names = chunkNames(out);
  EXPECT_EQ(names[1], "iCCP");
  EXPECT_EQ(names[names.size() - 2], "eXIf");
  EXPECT_EQ(std::count(names.begin(), names.end(), "tEXt") + std::count(names.begin(), names.end(), "gAMA"), 0);
  EXPECT_EQ(read_container_metadata(out)->icc, profile);
}

TEST(ImageLibPngPath, DamagedInputsFailInBothModes) {
  const Bytes png = pngOf(screenshot(40, 30));
  Bytes cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() - 30));
  Bytes badCrc = png;
  badCrc[40] ^= 0x55;
  for (const auto& input : {cut, badCrc}) {
    EXPECT_EQ(compress_png(input, Parameters{}, std::nullopt).error().code, 20204u);
    EXPECT_EQ(compress_png(input, lossless(), std::nullopt).error().code, 20210u);
  }
  EXPECT_EQ(compress_png(cut, lossless(), std::nullopt).error().message, "Missing data in the file; the file is truncated");
}

TEST(ImageLibPngPath, ResizeComesFirstAndDropsMetadata) {
  const Bytes png = write_container_metadata(pngOf(screenshot(400, 300)), Bytes(200, 1), std::nullopt).value();
  Parameters p = lossless(true);
  p.targetWidth = 100;
  const Bytes out = compress_png(png, p, std::nullopt).value();
  const QImage decoded = peerDecode(out);
  EXPECT_EQ(decoded.size(), QSize(100, 75));
  EXPECT_FALSE(read_container_metadata(out)->icc);
}

}  // namespace
}  // namespace pictavo::imagelib
