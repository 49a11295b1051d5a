#include "imagelib/webp_path.h"

#include "imagelib/converter.h"
#include "imagelib/metadata.h"
#include "imagelib/webp_container.h"
#include "imagelib/test_support.h"

#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <gtest/gtest.h>

namespace pictavo::imagelib {
namespace {

using namespace testing;

Bytes stillWebp(const Image& image) { return encode_in_format(image, ImageKind::webp).value(); }

// Three frames, loop count 3, background colour as the decoder reports 0x11223344.
Bytes animatedWebp(std::uint32_t w, std::uint32_t h) {
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(int(w), int(h), &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  for (int i = 0; i < 3; ++i) {
    Image frame = screenshot(w, h);
    for (std::size_t p = 0; p < frame.pixels.size(); p += 4) frame.pixels[p] = std::uint8_t(frame.pixels[p] + i * 60);
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.width = int(w);
    picture.height = int(h);
    picture.use_argb = 1;
    WebPPictureImportRGBA(&picture, frame.pixels.data(), int(w * 4));
    WebPAnimEncoderAdd(encoder, &picture, i * 100, &config);
    WebPPictureFree(&picture);
  }
  WebPAnimEncoderAdd(encoder, nullptr, 300, nullptr);
  WebPData data;
  WebPDataInit(&data);
  WebPAnimEncoderAssemble(encoder, &data);
  WebPAnimEncoderDelete(encoder);
  WebPMux* mux = WebPMuxCreate(&data, 1);
  WebPDataClear(&data);
  WebPMuxAnimParams params{0x11223344, 3};
  WebPMuxSetAnimationParams(mux, &params);
  WebPMuxAssemble(mux, &data);
  WebPMuxDelete(mux);
  Bytes out(data.bytes, data.bytes + data.size);
  WebPDataClear(&data);
  return out;
}

WebPAnimInfo animationInfo(ByteView webp) {
  const WebPData data{webp.data(), webp.size()};
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, nullptr);
  WebPAnimInfo info{};
  if (decoder) WebPAnimDecoderGetInfo(decoder, &info);
  WebPAnimDecoderDelete(decoder);
  return info;
}

// How long each frame shows, in milliseconds.
std::vector<int> frameDurations(ByteView webp) {
  const WebPData data{webp.data(), webp.size()};
  WebPDemuxer* demux = WebPDemux(&data);
  std::vector<int> durations;
  WebPIterator it;
  if (demux && WebPDemuxGetFrame(demux, 1, &it)) {
    do durations.push_back(it.duration);
    while (WebPDemuxNextFrame(&it));
    WebPDemuxReleaseIterator(&it);
  }
  WebPDemuxDelete(demux);
  return durations;
}

bool hasChunk(ByteView webp, std::string_view fourcc) {
  const auto chunks = parseWebPChunks(webp);
  if (!chunks) return false;
  for (const auto& c : *chunks)
    if (c.is(fourcc)) return true;
  return false;
}

Parameters webpParameters(bool lossless, std::uint32_t quality = 80) {
  Parameters p;
  p.webpLossless = lossless;
  p.webpQuality = quality;
  return p;
}

TEST(ImageLibWebP, StillEncodingRules) {
  const Image image = screenshot(200, 120);
  const Bytes input = stillWebp(image);
  const Bytes lossless = compress_webp(input, webpParameters(true, 5), std::nullopt).value();
  EXPECT_TRUE(samePixels(peerDecode(lossless), peerDecode(input)));
  EXPECT_TRUE(hasChunk(lossless, "VP8L"));

  Parameters resized = webpParameters(true);
  resized.targetWidth = 100;
  const Bytes scaled = compress_webp(input, resized, std::nullopt).value();
  EXPECT_TRUE(hasChunk(scaled, "VP8 ")) << "lossy at quality 100 when resized";
  EXPECT_EQ(peerDecode(scaled).size(), QSize(100, 60));

  const Bytes lossy = compress_webp(input, webpParameters(false, 60), std::nullopt).value();
  EXPECT_TRUE(hasChunk(lossy, "VP8 "));
  EXPECT_EQ(runTool("webpinfo -quiet", lossy, "still.webp").status, 0);
}

TEST(ImageLibWebP, AnimationKeepsLoopCountAndBackgroundAndScalesEveryFrame) {
  const Bytes input = animatedWebp(80, 60);
  ASSERT_EQ(animationInfo(input).bgcolor, 0x11223344u);
  Parameters p = webpParameters(true);
  p.targetWidth = 40;
  const auto result = compress_webp(input, p, std::nullopt);
  ASSERT_TRUE(result) << result.error().message;
  const Bytes out = *result;
  const WebPAnimInfo info = animationInfo(out);
  EXPECT_EQ(info.frame_count, 3u);
  EXPECT_EQ(info.loop_count, 3u);
  EXPECT_EQ(info.bgcolor, 0x11223344u) << "copied unchanged";
  EXPECT_EQ(info.canvas_width, 40u);
  EXPECT_EQ(info.canvas_height, 30u);
  EXPECT_TRUE(hasChunk(out, "ANMF"));
  EXPECT_EQ(frameDurations(out), frameDurations(input));
  const auto check = runTool("webpinfo -quiet", out, "animation.webp");
  EXPECT_EQ(check.status, 0) << check.output;
}

TEST(ImageLibWebP, MetadataPolicyTable) {
  const Bytes profile(400, 5);
  const Bytes xmpChunk{'<', 'x', '/', '>'};
  Bytes input = write_container_metadata(stillWebp(screenshot(64, 64)), profile, orientationBlock(6)).value();
  struct Case {
    const char* name;
    std::uint8_t keepMetadata, keepOrientation;
    std::optional<std::uint16_t> source;
    bool icc;
    std::optional<Bytes> exif;
  };
  const Case cases[] = {
      {"keep everything", 1, 1, std::nullopt, true, orientationBlock(6)},
      {"orientation only, read from the input", 0, 1, std::nullopt, false, orientationBlock(6)},
      {"orientation only, given 1", 0, 1, std::uint16_t{1}, false, std::nullopt},
      {"nothing", 0, 0, std::nullopt, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Parameters p = webpParameters(false);
    p.keepMetadata = c.keepMetadata;
    p.keepOrientation = c.keepOrientation;
    const Bytes out = compress_webp(input, p, c.source).value();
    const auto metadata = read_container_metadata(out).value();
    EXPECT_EQ(metadata.icc.has_value(), c.icc);
    if (c.icc) { EXPECT_EQ(metadata.icc, profile); }
    EXPECT_EQ(metadata.exif, c.exif);
    EXPECT_EQ(runTool("webpinfo -quiet", out, "meta.webp").status, 0);
  }
}

TEST(ImageLibWebP, FailureTable) {
  const Bytes webp = stillWebp(screenshot(32, 32));
  Bytes truncatedRiff = webp;
  truncatedRiff[4] = 0xFF;  // the RIFF size runs past the end
  const Bytes noStream{'R', 'I', 'F', 'F', 12, 0, 0, 0, 'W', 'E', 'B', 'P', 'A', 'B', 'C', 'D', 0, 0, 0, 0};
  Parameters keep = webpParameters(false);
  keep.keepMetadata = 1;
  EXPECT_EQ(compress_webp(truncatedRiff, keep, std::nullopt).error().code, 20306u);
  EXPECT_EQ(compress_webp(truncatedRiff, keep, std::nullopt).error().message, "a truncated chunk was read");
  const auto r = compress_webp(noStream, webpParameters(false), std::nullopt);
  EXPECT_EQ(r.error().code, 20304u);
  EXPECT_EQ(r.error().message, "null_decoder");
  EXPECT_FALSE(compress_webp(webp, webpParameters(false, 101), std::nullopt)) << "refused, not a crash";
}

TEST(ImageLibConverter, ConversionTable) {
  const Bytes png = pngOf(screenshot(120, 80));
  Parameters lossyWebp = webpParameters(false, 80);
  const Bytes webp = convert_image(png, 3, lossyWebp).value();
  EXPECT_TRUE(hasChunk(webp, "VP8 ")) << "the intermediate lossless WebP is recompressed";

  const Bytes jpeg = convert_image(png, 0, Parameters{}).value();
  EXPECT_EQ(sniffKind(jpeg), ImageKind::jpeg);
  EXPECT_EQ(runTool("djpeg -outfile /dev/null", jpeg, "converted.jpg").status, 0);

  EXPECT_EQ(convert_image(webp, 3, Parameters{}).error().code, 10407u);
  Parameters broken;
  broken.pngQuality = 200;
  const Bytes jpegInput = jpegOf(screenshot(40, 30, 3));
  const auto inner = convert_image(jpegInput, 1, broken);
  EXPECT_EQ(inner.error().code, 10405u);
  EXPECT_EQ(inner.error().message, "VALUE_OUT_OF_RANGE [20205]");
}

TEST(ImageLibConverter, TurnedJpegBecomesUprightPngWithOrientationReset) {
  const Bytes profile(256, 4);
  const Bytes jpeg = write_container_metadata(jpegOf(screenshot(80, 60, 3)), profile, orientationBlock(6)).value();
  Parameters keep;
  keep.keepMetadata = 1;
  keep.pngLossless = 1;
  const Bytes png = convert_image(jpeg, 1, keep).value();
  EXPECT_EQ(peerDecode(png).size(), QSize(60, 80));
  EXPECT_EQ(read_orientation(png), 1);
  EXPECT_EQ(read_container_metadata(png)->icc, profile);
  EXPECT_EQ(runTool("pngcheck -q", png, "upright.png").status, 0);

  Parameters strip = webpParameters(false);
  strip.keepOrientation = 1;
  const Bytes webp = convert_image(jpeg, 3, strip).value();
  EXPECT_EQ(peerDecode(webp).size(), QSize(80, 60)) << "pixels stay as stored";
  EXPECT_EQ(read_container_metadata(webp)->exif, orientationBlock(6));
}

TEST(ImageLibConverter, AlphaIsDroppedForJpegAndTallWebPSaysWhy) {
  Image transparent = screenshot(16, 16);
  for (std::size_t i = 3; i < transparent.pixels.size(); i += 4) transparent.pixels[i] = 0;
  const Bytes jpeg = convert_image(pngOf(transparent), 0, Parameters{}).value();
  const QImage decoded = peerDecode(jpeg);
  EXPECT_NEAR(qRed(decoded.pixel(15, 15)), transparent.pixels[(15 * 16 + 15) * 4], 12) << "stored colour, not black";

  const Image tall{2, 16384, 3, std::vector<std::uint8_t>(2 * 16384 * 3, 128)};
  const auto r = convert_image(pngOf(tall), 3, webpParameters(true));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, 10404u);
  EXPECT_NE(r.error().message.find("at most 16383 pixels"), std::string::npos) << r.error().message;
}

}  // namespace
}  // namespace pictavo::imagelib
