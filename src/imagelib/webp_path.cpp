#include "imagelib/webp_path.h"

#include "imagelib/image.h"
#include "imagelib/image_codec.h"
#include "imagelib/metadata.h"
#include "imagelib/resize.h"

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstring>
#include <memory>

namespace pictavo::imagelib {
namespace {

struct Frame {
  Image image;
  int timestamp = 0;
};

struct Animation {
  std::vector<Frame> frames;
  std::uint32_t loopCount = 0;
  std::uint32_t background = 0;
};

LibResult<Animation> decodeFrames(ByteView input) {
  // The decoder allocates its canvas as it is made: the declared size is checked first.
  WebPBitstreamFeatures features{};
  if (WebPGetFeatures(input.data(), input.size(), &features) != VP8_STATUS_OK) return failure(20304, "null_decoder");
  if (exceedsDecodeLimit(features.width, features.height, 4)) return failure(20304, kTooLarge);
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return failure(20304, "option init error");
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  const WebPData data{input.data(), input.size()};
  std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> decoder(WebPAnimDecoderNew(&data, &options),
                                                                            WebPAnimDecoderDelete);
  if (!decoder) return failure(20304, "null_decoder");
  WebPAnimInfo info{};
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info)) return failure(20304, "null info");
  Animation animation;
  animation.loopCount = info.loop_count;
  animation.background = info.bgcolor;
  const std::size_t frameBytes = std::size_t{info.canvas_width} * info.canvas_height * 4;
  std::size_t total = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
    total += frameBytes;
    if (total > kMaxAnimationBytes)
      return failure(20304, "The animation is too large: its frames need more than 1 GiB of memory");
    std::uint8_t* pixels = nullptr;
    int timestamp = 0;
    // A damaged frame ends the call; the decoder is never asked for the same frame again.
    if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp))
      return failure(20304, "A frame of the WebP image could not be decoded");
    Frame frame;
    frame.image.width = info.canvas_width;
    frame.image.height = info.canvas_height;
    frame.image.channels = 4;
    frame.image.pixels.assign(pixels, pixels + frameBytes);
    frame.timestamp = timestamp;
    animation.frames.push_back(std::move(frame));
  }
  WebPAnimDecoderReset(decoder.get());
  return animation;
}

struct PictureGuard {
  WebPPicture picture;
  PictureGuard() { WebPPictureInit(&picture); }
  ~PictureGuard() { WebPPictureFree(&picture); }
};

bool importPicture(WebPPicture& picture, const Image& image) {
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.use_argb = 1;
  const int stride = static_cast<int>(image.width * image.channels);
  return image.channels == 4 ? WebPPictureImportRGBA(&picture, image.pixels.data(), stride) != 0
                             : WebPPictureImportRGB(&picture, image.pixels.data(), stride) != 0;
}

std::string sizeProblem(const Image& image) {
  if (image.width > WEBP_MAX_DIMENSION || image.height > WEBP_MAX_DIMENSION)
    return "The image is " + std::to_string(image.width) + " × " + std::to_string(image.height) +
           " pixels; WebP allows at most 16383 pixels on each side";
  return {};
}

int writeToMemory(const std::uint8_t* data, std::size_t size, const WebPPicture* picture) {
  return WebPMemoryWrite(data, size, picture);
}

LibResult<Bytes> encodeStill(const Image& image, bool lossless, float quality) {
  if (image.channels != 3 && image.channels != 4) return failure(20305, "Unimplemented");
  if (auto problem = sizeProblem(image); !problem.empty()) return failure(20307, problem);
  WebPConfig config;
  if (!WebPConfigInit(&config)) return failure(20307, "Cannot initialize WebP config");
  config.lossless = lossless ? 1 : 0;
  config.alpha_compression = lossless ? 0 : 1;
  config.quality = quality;
  PictureGuard guard;
  if (!importPicture(guard.picture, image)) throw std::bad_alloc();
  if (!WebPValidateConfig(&config)) return failure(20307, "The WebP encoder settings are not valid");
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  guard.picture.writer = writeToMemory;
  guard.picture.custom_ptr = &writer;
  const int ok = WebPEncode(&config, &guard.picture);
  Bytes out(writer.mem, writer.mem + writer.size);
  WebPMemoryWriterClear(&writer);
  if (!ok) return failure(20307, "The WebP encoder failed (error " + std::to_string(guard.picture.error_code) + ")");
  return out;
}

LibResult<Bytes> encodeAnimation(const Animation& animation, const std::vector<Image>& scaled,
                                 const Parameters& parameters) {
  WebPConfig config;
  if (!WebPConfigInit(&config)) return failure(20309, "Cannot initialize WebP config");
  config.lossless = parameters.webpLossless != 0 ? 1 : 0;
  config.alpha_compression = config.lossless ? 0 : 1;
  config.quality = static_cast<float>(parameters.webpQuality);
  const Image& first = scaled.empty() ? animation.frames.front().image : scaled.front();
  if (auto problem = sizeProblem(first); !problem.empty()) return failure(20307, problem);
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options)) return failure(20309, "Cannot initialize WebP config");
  std::unique_ptr<WebPAnimEncoder, decltype(&WebPAnimEncoderDelete)> encoder(
      WebPAnimEncoderNew(static_cast<int>(first.width), static_cast<int>(first.height), &options),
      WebPAnimEncoderDelete);
  if (!encoder) return failure(20307, "Cannot create the WebP animation encoder");
  for (std::size_t i = 0; i < animation.frames.size(); ++i) {
    const Image& image = scaled.empty() ? animation.frames[i].image : scaled[i];
    if (image.channels != 3 && image.channels != 4) return failure(20310, "Unimplemented");
    PictureGuard guard;
    // Every picture has the canvas size; a scaled frame of another size is placed into it.
    guard.picture.width = static_cast<int>(first.width);
    guard.picture.height = static_cast<int>(first.height);
    Image fitted = image;
    if (image.width != first.width || image.height != first.height) fitted = scaleLanczos3(image, first.width, first.height);
    if (!importPicture(guard.picture, fitted)) throw std::bad_alloc();
    // The decoder reports when each frame ends; the encoder wants when it starts.
    const int start = i == 0 ? 0 : animation.frames[i - 1].timestamp;
    if (!WebPAnimEncoderAdd(encoder.get(), &guard.picture, start, &config))
      return failure(20307, std::string("The WebP animation encoder failed: ") + WebPAnimEncoderGetError(encoder.get()));
  }
  // The closing call carries the end of the last frame, so that frame keeps its duration.
  if (!WebPAnimEncoderAdd(encoder.get(), nullptr, animation.frames.back().timestamp, nullptr))
    return failure(20307, std::string("The WebP animation encoder failed: ") + WebPAnimEncoderGetError(encoder.get()));
  WebPData assembled;
  WebPDataInit(&assembled);
  if (!WebPAnimEncoderAssemble(encoder.get(), &assembled))
    return failure(20307, std::string("The WebP animation encoder failed: ") + WebPAnimEncoderGetError(encoder.get()));
  std::unique_ptr<WebPMux, decltype(&WebPMuxDelete)> mux(WebPMuxCreate(&assembled, 1), WebPMuxDelete);
  WebPDataClear(&assembled);
  if (!mux) return failure(20307, "Cannot read the assembled WebP animation");
  WebPMuxAnimParams params;
  params.loop_count = static_cast<int>(animation.loopCount);
  // The decoder and the muxer use the same byte order for the background colour.
  params.bgcolor = animation.background;
  if (WebPMuxSetAnimationParams(mux.get(), &params) != WEBP_MUX_OK)
    return failure(20307, "Cannot set the WebP animation parameters");
  WebPData out;
  WebPDataInit(&out);
  if (WebPMuxAssemble(mux.get(), &out) != WEBP_MUX_OK) return failure(20307, "Cannot assemble the WebP animation");
  Bytes bytes(out.bytes, out.bytes + out.size);
  WebPDataClear(&out);
  return bytes;
}

LibResult<Bytes> encodeStillFrame(Image image, const Parameters& parameters) {
  const bool resizing = parameters.resizing();
  if (resizing) {
    const auto size = target_dimensions(parameters.targetWidth, parameters.targetHeight, image.width, image.height);
    if (std::uint64_t{size.width} * size.height * 4 > kMaxAnimationBytes)
      return failure(20307, "The scaled image would be too large");
    image = scaleLanczos3(image, size.width, size.height);
  }
  const bool lossless = parameters.webpLossless != 0 && !resizing;
  const float quality = parameters.webpLossless == 0 ? static_cast<float>(parameters.webpQuality)
                        : resizing                   ? 100.0f
                                                     : 75.0f;
  return encodeStill(image, lossless, quality);
}

LibResult<Bytes> withMetadata(LibResult<Bytes> encoded, const std::optional<Bytes>& icc,
                              const std::optional<Bytes>& exif) {
  if (!encoded) return encoded;
  if (!icc && !exif) return encoded;
  auto written = write_container_metadata(*encoded, icc, exif);
  if (written) return std::move(*written);
  if (written.error().kind == ContainerWriteFailure::serializing) return failure(20308, written.error().message);
  return encoded;
}

// The pixels a lossless WebP of the image decodes to: RGBA, and a fully transparent pixel all zero, as libwebp's
// encoder stores it unless told to keep hidden colours.
Image asLosslessWebPDecodes(Image image) {
  if (image.channels != 4) {
    Image rgba{image.width, image.height, 4, {}};
    const std::size_t count = std::size_t{image.width} * image.height;
    rgba.pixels.resize(count * 4);
    const std::uint8_t* in = image.pixels.data();
    std::uint8_t* out = rgba.pixels.data();
    const unsigned c = image.channels;
    for (std::size_t i = 0; i < count; ++i, in += c, out += 4) {
      if (c <= 2) out[0] = out[1] = out[2] = in[0];
      else out[0] = in[0], out[1] = in[1], out[2] = in[2];
      out[3] = image.hasAlpha() ? in[c - 1] : 255;
    }
    image = std::move(rgba);
  }
  if (image.channels == 4)
    for (std::size_t i = 0; i < image.pixels.size(); i += 4)
      if (image.pixels[i + 3] == 0) std::memset(&image.pixels[i], 0, 4);
  return image;
}

}  // namespace

std::string webp_size_problem(const Image& image) { return sizeProblem(image); }

LibResult<Bytes> compress_webp_pixels(Image image, const Parameters& parameters, std::uint16_t sourceOrientation) {
  // What the path would read back from a plain lossless WebP of these pixels: no container metadata, and the
  // same limits its decoder applies.
  if (exceedsDecodeLimit(image.width, image.height, 4)) return failure(20304, kTooLarge);
  const std::optional<Bytes> exif = orientation_only_exif({}, parameters, sourceOrientation);
  return withMetadata(encodeStillFrame(asLosslessWebPDecodes(std::move(image)), parameters), std::nullopt, exif);
}

LibResult<Bytes> compress_webp(ByteView input, const Parameters& parameters,
                               std::optional<std::uint16_t> sourceOrientation) {
  std::optional<Bytes> icc, exif;
  if (parameters.keepMetadata != 0) {
    auto metadata = read_container_metadata(input);
    if (!metadata) return failure(20306, metadata.error());
    icc = std::move(metadata->icc);
    exif = std::move(metadata->exif);
  } else {
    exif = orientation_only_exif(input, parameters, sourceOrientation);
  }

  auto animation = decodeFrames(input);
  if (!animation) return std::unexpected(animation.error());
  if (animation->frames.empty()) return failure(20311, "Cannot get first frame");

  if (animation->frames.size() == 1)
    return withMetadata(encodeStillFrame(std::move(animation->frames.front().image), parameters), icc, exif);
  std::vector<Image> scaled;
  if (parameters.resizing()) {
    std::size_t total = 0;
    for (const auto& frame : animation->frames) {
      const auto size =
          target_dimensions(parameters.targetWidth, parameters.targetHeight, frame.image.width, frame.image.height);
      total += std::size_t{size.width} * size.height * 4;
      if (total > kMaxAnimationBytes)
        return failure(20304, "The animation is too large: its frames need more than 1 GiB of memory");
      scaled.push_back(scaleLanczos3(frame.image, size.width, size.height));
    }
  }
  return withMetadata(encodeAnimation(*animation, scaled, parameters), icc, exif);
}

}  // namespace pictavo::imagelib
