#include "imagelib/jpeg_path.h"

#include "imagelib/jpeg_segments.h"
#include "imagelib/metadata.h"
#include "imagelib/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pictavo::imagelib {
namespace {

using namespace testing;

Parameters jpegParameters(bool lossless, bool keepMetadata, bool keepIcc, std::uint8_t keepOrientation) {
  Parameters p;
  p.jpegLossless = lossless;
  p.keepMetadata = keepMetadata;
  p.keepIccProfile = keepIcc;
  p.keepOrientation = keepOrientation;
  p.jpegQuality = 80;
  p.jpegProgressive = 1;
  return p;
}

// A JPEG carrying EXIF, XMP, a comment, an ICC profile and a second, unrelated APP2 segment.
Bytes richJpeg(std::uint8_t channels = 3) {
  auto stream = parseJpeg(jpegOf(screenshot(64, 48, channels))).value();
  setJpegIccProfile(stream, Bytes(300, 7));
  setJpegExif(stream, orientationBlock(6));
  stream.segments.push_back({0xE1, Bytes{'h', 't', 't', 'p', ':', '/', '/', 'n', 's', 0, 'x'}});
  stream.segments.push_back({0xE2, Bytes{'F', 'P', 'X', 'R', 0, 1}});
  stream.segments.push_back({0xFE, Bytes{'h', 'e', 'l', 'l', 'o'}});
  return serializeJpeg(stream);
}

std::vector<std::uint8_t> markers(ByteView jpeg) {
  std::vector<std::uint8_t> list;
  const auto stream = parseJpeg(jpeg).value();
  for (const auto& s : stream.segments) list.push_back(s.marker);
  return list;
}

struct Frame {
  std::uint8_t sof = 0;
  int components = 0;
  int lumaH = 0, lumaV = 0;
};

Frame frameOf(ByteView jpeg) {
  // The frame header follows the tables; search the raw bytes for the first SOFn marker.
  for (std::size_t i = 2; i + 10 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1 || jpeg[i + 1] == 0xC2))
      return {jpeg[i + 1], jpeg[i + 9], jpeg[i + 11] >> 4, jpeg[i + 11] & 15};
  return {};
}

TEST(ImageLibJpeg, LosslessCopyKeepsPixelsAndStripsMarkers) {
  const Bytes source = richJpeg();
  const Bytes out = compress_jpeg(source, jpegParameters(true, false, false, 0), std::nullopt).value();
  EXPECT_TRUE(samePixels(peerDecode(out), peerDecode(source)));
  const auto list = markers(out);
  for (auto m : list) EXPECT_TRUE(m == 0xE0 || (m & 0xF0) != 0xE0) << int(m);
  EXPECT_EQ(std::count(list.begin(), list.end(), 0xFE), 0);
  EXPECT_EQ(runTool("djpeg -outfile /dev/null", out, "lossless.jpg").status, 0);
}

TEST(ImageLibJpeg, MarkerPolicyTable) {
  const Bytes source = richJpeg();
  struct Case {
    const char* name;
    Parameters parameters;
    int app1, app2, com;
    std::uint16_t orientation;
  };
  const Case cases[] = {
      {"keep everything", jpegParameters(false, true, true, 1), 2, 2, 1, 6},
      {"profile only", jpegParameters(false, false, true, 0), 0, 2, 0, 1},
      {"profile and orientation", jpegParameters(false, false, true, 1), 1, 2, 0, 6},
      {"nothing", jpegParameters(false, false, false, 0), 0, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes out = compress_jpeg(source, c.parameters, std::nullopt).value();
    const auto list = markers(out);
    EXPECT_EQ(std::count(list.begin(), list.end(), 0xE1), c.app1);
    EXPECT_EQ(std::count(list.begin(), list.end(), 0xE2), c.app2);
    EXPECT_EQ(std::count(list.begin(), list.end(), 0xFE), c.com);
    EXPECT_EQ(read_orientation(out), c.orientation);
    EXPECT_EQ(runTool("djpeg -outfile /dev/null", out, "policy.jpg").status, 0);
  }
  const Bytes stripped = compress_jpeg(source, jpegParameters(false, false, false, 1), std::nullopt).value();
  EXPECT_EQ(jpegExif(parseJpeg(stripped).value()), orientationBlock(6)) << "only the orientation survives";
  const auto kept = markers(compress_jpeg(source, jpegParameters(false, true, true, 1), std::nullopt).value());
  EXPECT_EQ(std::count(kept.begin(), kept.end(), 0xE0), 2) << "the source JFIF after the encoder's own";
}

TEST(ImageLibJpeg, FrameTable) {
  const Bytes colour = jpegOf(screenshot(64, 48, 3));
  const Bytes grey = jpegOf(screenshot(64, 48, 1));
  auto with = [](ChromaSubsampling chroma, bool progressive, bool lossless) {
    Parameters p = jpegParameters(lossless, false, false, 0);
    p.chroma = chroma;
    p.jpegProgressive = progressive;
    return p;
  };
  struct Case {
    const char* name;
    Bytes input;
    Parameters parameters;
    Frame expected;
  };
  const Case cases[] = {
      {"4:4:4", colour, with(ChromaSubsampling::s444, false, false), {0xC0, 3, 1, 1}},
      {"4:2:2", colour, with(ChromaSubsampling::s422, false, false), {0xC0, 3, 2, 1}},
      {"4:2:0", colour, with(ChromaSubsampling::s420, true, false), {0xC2, 3, 2, 2}},
      {"4:1:1", colour, with(ChromaSubsampling::s411, false, false), {0xC0, 3, 4, 1}},
      {"grey ignores subsampling", grey, with(ChromaSubsampling::s444, false, false), {0xC0, 1, 1, 1}},
      {"lossless, sequential", colour, with(ChromaSubsampling::encoderDefault, false, true), {0xC0, 3, 2, 2}},
      {"lossless, progressive", colour, with(ChromaSubsampling::encoderDefault, true, true), {0xC2, 3, 2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Frame f = frameOf(compress_jpeg(c.input, c.parameters, std::nullopt).value());
    EXPECT_EQ(f.sof, c.expected.sof);
    EXPECT_EQ(f.components, c.expected.components);
    EXPECT_EQ(f.lumaH, c.expected.lumaH);
    EXPECT_EQ(f.lumaV, c.expected.lumaV);
  }
}

TEST(ImageLibJpeg, ResizeWithMetadataPutsProfileAndExifBack) {
  Parameters p = jpegParameters(false, true, true, 1);
  p.targetWidth = 32;
  const Bytes out = compress_jpeg(richJpeg(), p, std::nullopt).value();
  const auto metadata = read_container_metadata(out).value();
  EXPECT_EQ(metadata.icc, Bytes(300, 7));
  EXPECT_EQ(metadata.exif, orientationBlock(6));
  const QImage decoded = peerDecode(out);
  EXPECT_EQ(decoded.size(), QSize(43, 32)) << "orientation 6: stored 32 high, shown 32 wide";
}

TEST(ImageLibJpeg, CodecErrorsComeBackAsFailures) {
  Bytes broken{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x03, 0x00, 0xFF, 0xD9};
  const auto r = compress_jpeg(broken, jpegParameters(false, false, false, 0), std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, 20100u);
  EXPECT_TRUE(r.error().message.starts_with("Internal JPEG error: ")) << r.error().message;
  EXPECT_EQ(attach_jpeg_metadata(Bytes{1, 2, 3}, std::nullopt, orientationBlock(6)).error().code, 20110u);
  // A truncated stream is recompressed as the codec fills it.
  const Bytes jpeg = jpegOf(screenshot(64, 48, 3));
  const Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 2 / 3));
  EXPECT_TRUE(compress_jpeg(cut, jpegParameters(false, false, false, 0), std::nullopt));
}

}  // namespace
}  // namespace pictavo::imagelib
