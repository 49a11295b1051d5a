#include "imagelib/bridge/banded_png.h"

#include "imagelib/png_chunks.h"
#include "imagelib/block_pool.h"
#include "imagelib/png_filters.h"
#include "imagelib/split_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace pictavo::BandedPng {
namespace {

using imagelib::Bytes;

// libdeflate at its default level: on a 4K screen a quarter to a half of the time of zlib at the general
// writer's level, and 3 % fewer bytes.
constexpr int level = 6;
// The zlib stream's header for a 32 KB window at the default level, before the first band.
constexpr std::uint8_t zlibHeader[] = {0x78, 0x9c};

void putBigEndian(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

int cost(const std::uint8_t* row, std::size_t n) {
  int sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += row[i] < 128 ? row[i] : 256 - row[i];
  return sum;
}

// The row under each of the five filters, the one whose bytes sum least (as signed) taken, as the general
// writer's heuristic does; `into` gets the filter's type and its bytes.
void filterRow(const std::uint8_t* raw, const std::uint8_t* prior, std::size_t n, unsigned bpp,
               Bytes (&candidates)[4], std::uint8_t* into) {
  int best = cost(raw, n);
  const std::uint8_t* chosen = raw;
  std::uint8_t type = 0;
  for (int f = 0; f < 4; ++f) {
    imagelib::filterRow(f + 1, raw, prior, n, bpp, candidates[f].data());
    const int c = cost(candidates[f].data(), n);
    if (c < best) {
      best = c;
      chosen = candidates[f].data();
      type = std::uint8_t(f + 1);
    }
  }
  into[0] = type;
  std::memcpy(into + 1, chosen, n);
}

// One band of rows as raw deflate, ending on a byte boundary unless it is the last, and the Adler-32 of its
// filtered bytes. The first band's bytes start with the stream's header.
struct Band {
  int first = 0, end = 0;
  bool last = false;
  Bytes deflated;
  uLong adler = 1;
  std::size_t length = 0;
  bool ok = false;
};

void encodeBand(const QImage& image, bool alpha, Band& band) {
  const int width = image.width();
  const unsigned bpp = alpha ? 4 : 3;
  // Premultiplied rows become straight ones as the general writer makes them: Qt's own conversion, a band at a time.
  QImage straight;
  const bool converts = image.format() == QImage::Format_ARGB32_Premultiplied;
  if (converts) {
    const int first = std::max(band.first - 1, 0);
    straight = QImage(image.constScanLine(first), width, band.end - first, image.bytesPerLine(), image.format())
                   .convertToFormat(QImage::Format_ARGB32);
    if (straight.isNull()) return;
  }
  auto pixels = [&](int y) {
    return reinterpret_cast<const std::uint32_t*>(converts ? straight.constScanLine(y - std::max(band.first - 1, 0))
                                                           : image.constScanLine(y));
  };
  auto toBytes = [&](int y, std::uint8_t* out) {
    const std::uint32_t* p = pixels(y);
    if (alpha) {
      for (int x = 0; x < width; ++x) {
        out[4 * x] = std::uint8_t(p[x] >> 16);
        out[4 * x + 1] = std::uint8_t(p[x] >> 8);
        out[4 * x + 2] = std::uint8_t(p[x]);
        out[4 * x + 3] = std::uint8_t(p[x] >> 24);
      }
    } else {
      for (int x = 0; x < width; ++x) {
        out[3 * x] = std::uint8_t(p[x] >> 16);
        out[3 * x + 1] = std::uint8_t(p[x] >> 8);
        out[3 * x + 2] = std::uint8_t(p[x]);
      }
    }
  };
  const std::size_t n = std::size_t(width) * bpp;
  Bytes prior(n, 0), raw(n, 0);
  Bytes candidates[4];
  for (auto& c : candidates) c.resize(n);
  if (band.first > 0) toBytes(band.first - 1, prior.data());
  imagelib::WorkBytes rows((n + 1) * std::size_t(band.end - band.first));
  for (int y = band.first; y < band.end; ++y) {
    toBytes(y, raw.data());
    filterRow(raw.data(), prior.data(), n, bpp, candidates, &rows[(n + 1) * std::size_t(y - band.first)]);
    std::swap(prior, raw);
  }
  band.adler = adler32_z(1, rows.data(), rows.size());
  band.length = rows.size();
  auto deflated = imagelib::deflatePiece(imagelib::ByteView(rows.data(), rows.size()), level, band.last);
  if (!deflated) return;
  if (band.first == 0) band.deflated.assign(std::begin(zlibHeader), std::end(zlibHeader));
  band.deflated.insert(band.deflated.end(), deflated->begin(), deflated->end());
  band.ok = true;
}

}  // namespace

bool writes(QImage::Format format) {
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
         format == QImage::Format_ARGB32_Premultiplied;
}

std::optional<QByteArray> encode(const QImage& image, const QByteArray& chunks, int threads) {
  if (image.isNull() || !writes(image.format())) return std::nullopt;
  const bool alpha = image.format() != QImage::Format_RGB32;
  // Bands of at least 64 rows: each costs a fresh deflate window, a few hundred bytes.
  const int bands = std::clamp(std::min(threads, image.height() / 64), 1, 16);
  std::vector<Band> parts(static_cast<std::size_t>(bands));
  for (int i = 0; i < bands; ++i) {
    parts[std::size_t(i)].first = int(std::int64_t(image.height()) * i / bands);
    parts[std::size_t(i)].end = int(std::int64_t(image.height()) * (i + 1) / bands);
    parts[std::size_t(i)].last = i == bands - 1;
  }
  {
    std::vector<std::jthread> helpers;
    int started = 1;
    try {
      for (; started < bands; ++started)
        helpers.emplace_back([&, i = started] { encodeBand(image, alpha, parts[std::size_t(i)]); });
    } catch (const std::system_error&) {
      // No thread to be had: the bands left are done here.
    }
    encodeBand(image, alpha, parts[0]);
    for (int i = started; i < bands; ++i) encodeBand(image, alpha, parts[std::size_t(i)]);
  }
  uLong adler = 1;
  for (const Band& band : parts) {
    if (!band.ok) return std::nullopt;
    adler = adler32_combine(adler, band.adler, z_off_t(band.length));
  }
  putBigEndian(parts.back().deflated, std::uint32_t(adler));

  Bytes header;
  putBigEndian(header, std::uint32_t(image.width()));
  putBigEndian(header, std::uint32_t(image.height()));
  header.push_back(8);              // bits a channel
  header.push_back(alpha ? 6 : 2);  // RGBA or RGB
  header.insert(header.end(), {0, 0, 0});  // deflate, adaptive filters, not interlaced
  const Bytes head = imagelib::serializePngChunks({imagelib::makePngChunk("IHDR", std::move(header))});
  std::vector<imagelib::PngChunk> rest;
  rest.reserve(parts.size() + 1);
  for (Band& band : parts) rest.push_back(imagelib::makePngChunk("IDAT", std::move(band.deflated)));
  rest.push_back(imagelib::makePngChunk("IEND", {}));
  const Bytes tail = imagelib::serializePngChunks(rest);
  rest.clear();

  // The ancillary chunks go between the two, as they stand; the tail's own signature is left off.
  const std::size_t signature = imagelib::kPngSignature.size();
  QByteArray out;
  out.reserve(qsizetype(head.size() + std::size_t(chunks.size()) + tail.size() - signature));
  out.append(reinterpret_cast<const char*>(head.data()), qsizetype(head.size()));
  out.append(chunks);
  out.append(reinterpret_cast<const char*>(tail.data() + signature), qsizetype(tail.size() - signature));
  return out;
}

QByteArray ancillaryChunks(const QByteArray& png) {
  const auto parsed =
      imagelib::parsePngChunks({reinterpret_cast<const std::uint8_t*>(png.constData()), std::size_t(png.size())});
  if (!parsed) return {};
  std::vector<imagelib::PngChunk> kept;
  for (const imagelib::PngChunk& chunk : *parsed) {
    if (chunk.is("IDAT") || chunk.is("IEND")) break;
    if (!chunk.is("IHDR")) kept.push_back(chunk);
  }
  const Bytes bytes = imagelib::serializePngChunks(kept);
  const std::size_t signature = imagelib::kPngSignature.size();
  return QByteArray(reinterpret_cast<const char*>(bytes.data() + signature), qsizetype(bytes.size() - signature));
}

}  // namespace pictavo::BandedPng
