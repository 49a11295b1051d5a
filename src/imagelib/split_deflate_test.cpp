#include "imagelib/split_deflate.h"

#include "imagelib/png_chunks.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace pictavo::imagelib {
namespace {

// Rows of palette indices as a window capture gives them: runs of a few colours, lines repeated with changes.
Bytes paletteRows(std::size_t rows, std::size_t width) {
  std::mt19937 random(7);
  Bytes out;
  Bytes line(width, 1);
  for (std::size_t y = 0; y < rows; ++y) {
    if (y % 3 == 0) {
      for (std::size_t x = random() % width; x < width; x += 1 + random() % 40) line[x] = std::uint8_t(random() % 6);
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

Bytes noise(std::size_t size) {
  std::mt19937 random(11);
  Bytes out(size);
  for (auto& b : out) b = std::uint8_t(random());
  return out;
}

Bytes inflateWithZlib(const Bytes& stream, std::size_t size) {
  Bytes out(size + 1);
  uLongf length = out.size();
  EXPECT_EQ(uncompress(out.data(), &length, stream.data(), stream.size()), Z_OK);
  out.resize(length);
  return out;
}

TEST(SplitDeflate, EveryPieceJoinsIntoOneStreamBothDecodersRead) {
  const struct {
    const char* name;
    Bytes data;
    DeflatePieces options;
  } rows[] = {
      {"palette rows in many pieces", paletteRows(400, 640), {.pieceBytes = 16 * 1024}},
      {"palette rows in one piece", paletteRows(40, 640), {}},
      {"noise, stored blocks", noise(300 * 1024), {.pieceBytes = 40 * 1024}},
      {"one byte value", Bytes(100'000, 3), {.pieceBytes = 8 * 1024}},
      {"shorter than a piece", Bytes{1, 2, 3}, {.pieceBytes = 16 * 1024}},
      {"nothing", Bytes{}, {.pieceBytes = 16 * 1024}},
      {"libdeflate alone at level 11", paletteRows(400, 640), {.pieceBytes = 16 * 1024, .level = 11, .primedZlib = false}},
      {"noise by libdeflate alone", noise(300 * 1024), {.pieceBytes = 40 * 1024, .level = 11, .primedZlib = false}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes stream = deflateInPieces(row.data, row.options);
    EXPECT_EQ(inflateWithZlib(stream, row.data.size()), row.data);
    EXPECT_EQ(zlibDecompress(stream, row.data.size() + 1), row.data);
  }
}

}  // namespace
}  // namespace pictavo::imagelib
