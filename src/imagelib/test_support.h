// Fixtures and peer tools for the library's tests (included by *_test.cpp only).
#pragma once

#include "imagelib/image.h"
#include "imagelib/image_codec.h"
#include "imagelib/imagelib.h"
#include "imagelib/library_error.h"

#include <QImage>
#include <spng.h>
#include <webp/decode.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace pictavo::imagelib::testing {

// A small synthetic screenshot: flat panels, a gradient bar, "text" strokes and, with alpha, a soft edge.
inline Image screenshot(std::uint32_t width, std::uint32_t height, std::uint8_t channels = 4) {
  Image image;
  image.width = width;
  image.height = height;
  image.channels = channels;
  image.pixels.resize(std::size_t{width} * height * channels);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t rgb[3] = {236, 238, 241};
      if (y < height / 8) rgb[0] = rgb[1] = rgb[2] = static_cast<std::uint8_t>(40 + (x * 100) / width);
      else if (x < width / 5) { rgb[0] = 52; rgb[1] = 101; rgb[2] = 164; }
      else if ((y / 3) % 4 == 0 && ((x * 7 + y * 3) % 11) < 6) { rgb[0] = rgb[1] = rgb[2] = 30; }
      std::uint8_t* p = &image.pixels[(std::size_t{y} * width + x) * channels];
      if (channels <= 2) p[0] = static_cast<std::uint8_t>((rgb[0] * 3 + rgb[1] * 6 + rgb[2]) / 10);
      else for (int c = 0; c < 3; ++c) p[c] = rgb[c];
      if (channels == 2 || channels == 4)
        p[channels - 1] = x > width - width / 6 ? static_cast<std::uint8_t>(255 - (x * 255 / width) / 2) : 255;
    }
  return image;
}

inline Bytes pngOf(const Image& image) { return encode_in_format(image, ImageKind::png).value(); }
inline Bytes jpegOf(const Image& image) { return encode_in_format(image, ImageKind::jpeg).value(); }

// Encodes raw rows with spng in any PNG layout, as a fixture; `filters` an SPNG_FILTER_CHOICE mask, or spng's own
// choice when negative. Empty when spng refuses.
inline Bytes rawPng(std::uint32_t w, std::uint32_t h, std::uint8_t depth, std::uint8_t colourType, const Bytes& rows,
                    bool interlaced = false, const std::vector<std::array<std::uint8_t, 3>>& palette = {},
                    int filters = -1) {
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  if (filters >= 0) spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, filters);
  spng_ihdr ihdr{w, h, depth, colourType, 0, 0, static_cast<std::uint8_t>(interlaced ? 1 : 0)};
  spng_set_ihdr(ctx.get(), &ihdr);
  if (!palette.empty()) {
    spng_plte plte{};
    plte.n_entries = static_cast<std::uint32_t>(palette.size());
    for (std::size_t i = 0; i < palette.size(); ++i) plte.entries[i] = {palette[i][0], palette[i][1], palette[i][2], 0};
    spng_set_plte(ctx.get(), &plte);
  }
  if (spng_encode_image(ctx.get(), rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) return {};
  std::size_t len = 0;
  int error = 0;
  auto* buffer = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx.get(), &len, &error));
  Bytes out(buffer, buffer + len);
  std::free(buffer);
  return out;
}

inline std::filesystem::path tempFile(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::filesystem::path(dir ? dir : "/tmp") / name;
}

inline void writeFile(const std::filesystem::path& path, ByteView bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct ToolRun {
  int status = -1;
  std::string output;
};

// Runs a peer tool on bytes written to a file; the command gets the file's path appended.
inline ToolRun runTool(const std::string& command, ByteView bytes, const std::string& name = "peer-input") {
  const auto path = tempFile(name);
  writeFile(path, bytes);
  ToolRun run;
  FILE* pipe = ::popen((command + " '" + path.string() + "' 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Pixels as a second decoder sees them, in RGBA: Qt for PNG and JPEG, libwebp's own decoder for WebP (Qt has
// no WebP plugin here).
inline QImage peerDecode(ByteView bytes) {
  if (bytes.size() > 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
    int width = 0, height = 0;
    std::uint8_t* rgba = WebPDecodeRGBA(bytes.data(), bytes.size(), &width, &height);
    if (!rgba) return {};
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y) std::memcpy(image.scanLine(y), rgba + std::size_t(y) * width * 4, std::size_t(width) * 4);
    WebPFree(rgba);
    return image;
  }
  QImage image;
  image.loadFromData(bytes.data(), static_cast<int>(bytes.size()));
  return image.convertToFormat(QImage::Format_RGBA8888);
}

inline bool samePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<std::size_t>(a.width()) * 4) != 0) return false;
  return true;
}

// The parameters the application's bridge sends, as a starting point.
inline CompressionParameters bridgeParameters(std::uint32_t quality = 80, bool lossless = false, bool keepMetadata = true) {
  CompressionParameters p{};
  p.keep_metadata = keepMetadata;
  p.jpeg_quality = p.png_quality = p.reserved_28 = p.webp_quality = quality;
  p.jpeg_progressive = 1;
  p.jpeg_lossless = p.png_lossless = p.webp_lossless = lossless;
  p.keep_icc_profile = 1;
  p.png_preset = 3;
  p.reserved_44 = 6;
  p.keep_orientation = 1;
  return p;
}

}  // namespace pictavo::imagelib::testing
