#include "imagelib/metadata.h"

#include "imagelib/jpeg_path.h"
#include "imagelib/jpeg_segments.h"
#include "imagelib/png_chunks.h"
#include "imagelib/test_support.h"

#include <gtest/gtest.h>

namespace pictavo::imagelib {
namespace {

using namespace testing;

// A big-endian EXIF block whose IFD0 holds one Orientation entry of the given type and value.
Bytes bigEndianExif(std::uint16_t type, std::uint32_t value) {
  Bytes b{'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, static_cast<std::uint8_t>(type), 0, 0, 0, 1};
  if (type == 3) b.insert(b.end(), {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value), 0, 0});
  else b.insert(b.end(), {0, 0, static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
  b.insert(b.end(), {0, 0, 0, 0});
  return b;
}

// IFD0 without orientation, IFD1 (thumbnail) with orientation 8.
Bytes exifWithThumbnailOrientation() {
  return Bytes{'I', 'I', 42, 0, 8, 0, 0, 0,          //
               1, 0, 0x0F, 0x01, 2, 0, 1, 0, 0, 0, 'x', 0, 0, 0, 26, 0, 0, 0,  // IFD0: Make, next IFD at 26
               1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0};
}

Bytes jpegWithExif(const Bytes& exif) { return attach_jpeg_metadata(jpegOf(screenshot(8, 8, 3)), std::nullopt, exif).value(); }

Bytes pngWithChunks(std::vector<PngChunk> extra) {
  auto chunks = parsePngChunks(pngOf(screenshot(8, 8))).value();
  chunks.insert(chunks.begin() + 1, extra.begin(), extra.end());
  return serializePngChunks(chunks);
}

TEST(ImageLibMetadata, OrientationTable) {
  Bytes damagedWebp{'R', 'I', 'F', 'F', 16, 0, 0, 0, 'W', 'E', 'B', 'P', 'E', 'X', 'I', 'F', 4, 0, 0, 0, 'M', 'M', 0, 0};
  struct Case {
    const char* name;
    Bytes image;
    std::uint16_t orientation;
  };
  const Case cases[] = {
      {"jpeg with orientation 6", jpegWithExif(orientationBlock(6)), 6},
      {"jpeg without exif", jpegOf(screenshot(8, 8, 3)), 1},
      {"png without eXIf", pngOf(screenshot(8, 8)), 1},
      {"png with eXIf 3", pngWithChunks({makePngChunk("eXIf", orientationBlock(3))}), 3},
      {"webp with damaged exif", damagedWebp, 1},
      {"gif", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}, 1},
      {"stored as LONG", jpegWithExif(bigEndianExif(4, 8)), 8},
      {"big-endian SHORT", jpegWithExif(bigEndianExif(3, 5)), 5},
      {"stored as ASCII", jpegWithExif(bigEndianExif(2, 6)), 1},
      {"only in the thumbnail directory", jpegWithExif(exifWithThumbnailOrientation()), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_orientation(c.image), c.orientation);
  }
}

TEST(ImageLibMetadata, OrientationOnlyBlockFollowsThePolicy) {
  const Bytes jpeg = jpegWithExif(orientationBlock(3));
  Parameters p;
  p.keepMetadata = 0;
  p.keepOrientation = 1;
  const Bytes expected{0x49, 0x49, 0x2A, 0, 8, 0, 0, 0, 1, 0, 0x12, 1, 3, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(orientation_only_exif(jpeg, p, std::nullopt), expected);
  EXPECT_EQ(orientation_only_exif(jpeg, p, std::uint16_t{1}), std::nullopt) << "the given orientation wins";
  EXPECT_EQ(orientation_only_exif(pngOf(screenshot(4, 4)), p, std::uint16_t{6}), orientationBlock(6));
  p.keepOrientation = 2;
  EXPECT_EQ(orientation_only_exif(jpeg, p, std::nullopt), std::nullopt);
  p.keepOrientation = 1;
  p.keepMetadata = 1;
  EXPECT_EQ(orientation_only_exif(jpeg, p, std::nullopt), std::nullopt);
  // exiftool reads the block the same way.
  const auto run = runTool("exiftool -n -Orientation -s3", jpegWithExif(orientationBlock(6)), "orientation.jpg");
  EXPECT_EQ(run.output, "6\n");
}

TEST(ImageLibMetadata, RewriteOrientationChangesOnlyTheValue) {
  const Bytes block = bigEndianExif(3, 6);
  Bytes expected = block;
  expected[18] = 0;
  expected[19] = 1;
  EXPECT_EQ(rewrite_orientation(block, 1), expected);
  EXPECT_EQ(rewrite_orientation(bigEndianExif(4, 6), 1), bigEndianExif(4, 6)) << "LONG entries are left alone";
  EXPECT_EQ(rewrite_orientation(Bytes{'M', 'M', 0}, 1), (Bytes{'M', 'M', 0}));
  EXPECT_EQ(rewrite_orientation(exifWithThumbnailOrientation(), 1), exifWithThumbnailOrientation());
}

TEST(ImageLibMetadata, ApplyOrientationTable) {
  // 3 × 2 image, one channel: 1 2 3 / 4 5 6.
  Image source{3, 2, 1, {1, 2, 3, 4, 5, 6}};
  struct Case {
    std::uint16_t orientation;
    std::uint32_t width, height;
    std::vector<std::uint8_t> pixels;
  };
  const Case cases[] = {
      {1, 3, 2, {1, 2, 3, 4, 5, 6}}, {2, 3, 2, {3, 2, 1, 6, 5, 4}}, {3, 3, 2, {6, 5, 4, 3, 2, 1}},
      {4, 3, 2, {4, 5, 6, 1, 2, 3}}, {5, 2, 3, {1, 4, 2, 5, 3, 6}}, {6, 2, 3, {4, 1, 5, 2, 6, 3}},
      {7, 2, 3, {6, 3, 5, 2, 4, 1}}, {8, 2, 3, {3, 6, 2, 5, 1, 4}}, {9, 3, 2, {1, 2, 3, 4, 5, 6}},
      {0, 3, 2, {1, 2, 3, 4, 5, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    const Image out = apply_orientation(source, c.orientation);
    EXPECT_EQ(out.width, c.width);
    EXPECT_EQ(out.height, c.height);
    EXPECT_EQ(out.pixels, c.pixels);
  }
}

TEST(ImageLibMetadata, ContainerReaderKnowsItsFailures) {
  const Bytes png = pngOf(screenshot(8, 8));
  EXPECT_EQ(read_container_metadata(Bytes(png.begin(), png.end() - 20)).error(), "a truncated chunk was read");
  Bytes badCrc = png;
  badCrc[30] ^= 1;
  EXPECT_EQ(read_container_metadata(badCrc).error(), "the chunk CRC didn't match the expected calculated CRC");
  const auto gif = read_container_metadata(Bytes{'G', 'I', 'F', '8', '9', 'a'});
  ASSERT_TRUE(gif);
  EXPECT_FALSE(gif->icc || gif->exif);
}

TEST(ImageLibMetadata, LargeJpegProfileIsWrittenInAscendingChunksThatPeersJoin) {
  Bytes profile(140'000);
  for (std::size_t i = 0; i < profile.size(); ++i) profile[i] = static_cast<std::uint8_t>(i * 7 + i / 255);
  const Bytes jpeg = attach_jpeg_metadata(jpegOf(screenshot(16, 16, 3)), profile, orientationBlock(6)).value();
  auto stream = parseJpeg(jpeg).value();
  std::vector<int> order;
  for (const auto& s : stream.segments)
    if (s.marker == 0xE2) order.push_back(s.data[12]);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(stream.segments[0].marker, 0xE0);
  EXPECT_EQ(stream.segments[1].marker, 0xE1) << "EXIF right after SOI/APP0";
  EXPECT_EQ(read_container_metadata(jpeg)->icc, profile);
  EXPECT_EQ(runTool("djpeg -outfile /dev/null", jpeg, "icc.jpg").status, 0);
}

TEST(ImageLibMetadata, WebPWriterUsesTheExtendedLayout) {
  const Image image = screenshot(16, 16);
  const Bytes webp = encode_in_format(image, ImageKind::webp).value();
  const Bytes icc(300, 9);
  const Bytes written = write_container_metadata(webp, icc, orientationBlock(8)).value();
  const auto metadata = read_container_metadata(written).value();
  EXPECT_EQ(metadata.icc, icc);
  EXPECT_EQ(metadata.exif, orientationBlock(8));
  EXPECT_EQ(read_orientation(written), 8);
  const auto info = runTool("webpinfo", written, "meta.webp");
  EXPECT_EQ(info.status, 0) << info.output;
  EXPECT_NE(info.output.find("VP8X"), std::string::npos);
}

}  // namespace
}  // namespace pictavo::imagelib
