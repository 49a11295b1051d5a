#include "capture/store/capture_png.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace pictavo::CapturePng {
namespace {

// The general writer's deflate settings for filtered rows.
constexpr int level = Z_DEFAULT_COMPRESSION;
constexpr int memoryLevel = 8;
constexpr std::size_t outputStep = 1 << 16;

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

void putChunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t size) {
  putBigEndian(out, std::uint32_t(size));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  putBigEndian(out, std::uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

int cost(const std::uint8_t* row, int n) {
  int sum = 0;
  for (int i = 0; i < n; ++i) sum += row[i] < 128 ? row[i] : 256 - row[i];
  return sum;
}

std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return std::uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The row under each of the five filters, the one whose bytes sum least (as signed) taken, as the general
// writer's heuristic does; `into` gets the filter's type and its bytes.
void filterRow(const std::uint8_t* raw, const std::uint8_t* prior, int n, int bpp,
               std::vector<std::uint8_t> (&candidates)[4], std::uint8_t* into) {
  std::uint8_t* sub = candidates[0].data();
  std::uint8_t* up = candidates[1].data();
  std::uint8_t* average = candidates[2].data();
  std::uint8_t* predicted = candidates[3].data();
  for (int i = 0; i < bpp; ++i) {
    sub[i] = raw[i];
    up[i] = std::uint8_t(raw[i] - prior[i]);
    average[i] = std::uint8_t(raw[i] - (prior[i] >> 1));
    predicted[i] = std::uint8_t(raw[i] - prior[i]);
  }
  for (int i = bpp; i < n; ++i) {
    sub[i] = std::uint8_t(raw[i] - raw[i - bpp]);
    up[i] = std::uint8_t(raw[i] - prior[i]);
    average[i] = std::uint8_t(raw[i] - ((raw[i - bpp] + prior[i]) >> 1));
    predicted[i] = std::uint8_t(raw[i] - paeth(raw[i - bpp], prior[i], prior[i - bpp]));
  }
  int best = cost(raw, n);
  const std::uint8_t* chosen = raw;
  std::uint8_t type = 0;
  for (int f = 0; f < 4; ++f) {
    const int c = cost(candidates[f].data(), n);
    if (c < best) {
      best = c;
      chosen = candidates[f].data();
      type = std::uint8_t(f + 1);
    }
  }
  into[0] = type;
  std::memcpy(into + 1, chosen, std::size_t(n));
}

// One band of rows as raw deflate (no header), ending flushed to a byte unless it is the last, and the
// Adler-32 of its filtered bytes.
struct Band {
  int first = 0, end = 0;
  bool last = false;
  std::vector<std::uint8_t> deflated;
  uLong adler = 1;
  std::size_t length = 0;
  bool ok = false;
};

void encodeBand(const QImage& image, bool alpha, Band& band) {
  const int width = image.width();
  const int bpp = alpha ? 4 : 3;
  const int n = width * bpp;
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
  const auto bytes = static_cast<std::size_t>(n);
  std::vector<std::uint8_t> prior(bytes, 0), raw(bytes, 0), filtered(bytes + 1, 0);
  std::vector<std::uint8_t> candidates[4];
  for (auto& c : candidates) c.resize(bytes);
  if (band.first > 0) toBytes(band.first - 1, prior.data());

  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, memoryLevel, Z_FILTERED) != Z_OK) return;
  band.deflated.resize(outputStep);
  std::size_t written = 0;
  bool ok = true;
  auto feed = [&](const std::uint8_t* data, std::size_t size, int flush) {
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    do {
      if (band.deflated.size() - written < outputStep / 2) band.deflated.resize(band.deflated.size() * 2);
      z.next_out = band.deflated.data() + written;
      z.avail_out = uInt(band.deflated.size() - written);
      const int rc = deflate(&z, flush);
      written = band.deflated.size() - z.avail_out;
      if (rc == Z_STREAM_ERROR) ok = false;
      if (flush == Z_FINISH && rc == Z_STREAM_END) return;
    } while (ok && (z.avail_in > 0 || z.avail_out == 0 || flush == Z_FINISH));
  };
  for (int y = band.first; y < band.end && ok; ++y) {
    toBytes(y, raw.data());
    filterRow(raw.data(), prior.data(), n, bpp, candidates, filtered.data());
    band.adler = adler32(band.adler, filtered.data(), uInt(filtered.size()));
    band.length += filtered.size();
    feed(filtered.data(), filtered.size(), Z_NO_FLUSH);
    std::swap(prior, raw);
  }
  if (ok) feed(nullptr, 0, band.last ? Z_FINISH : Z_SYNC_FLUSH);
  deflateEnd(&z);
  band.deflated.resize(written);
  band.ok = ok;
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
  std::size_t size = 0;
  for (const Band& band : parts) {
    if (!band.ok) return std::nullopt;
    adler = adler32_combine(adler, band.adler, z_off_t(band.length));
    size += band.deflated.size();
  }

  std::vector<std::uint8_t> out;
  out.reserve(size + std::size_t(chunks.size()) + 128);
  const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  out.insert(out.end(), std::begin(signature), std::end(signature));
  std::uint8_t header[13];
  for (int i = 0; i < 4; ++i) {
    header[i] = std::uint8_t(std::uint32_t(image.width()) >> (24 - 8 * i));
    header[4 + i] = std::uint8_t(std::uint32_t(image.height()) >> (24 - 8 * i));
  }
  header[8] = 8;                   // bits a channel
  header[9] = alpha ? 6 : 2;       // RGBA or RGB
  header[10] = header[11] = header[12] = 0;  // deflate, adaptive filters, not interlaced
  putChunk(out, "IHDR", header, sizeof header);
  out.insert(out.end(), chunks.begin(), chunks.end());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::vector<std::uint8_t> data;
    // The zlib stream's header (32 KB window, default level) before the first band, its checksum after the last.
    if (i == 0) data = {0x78, 0x9c};
    data.insert(data.end(), parts[i].deflated.begin(), parts[i].deflated.end());
    if (i + 1 == parts.size()) putBigEndian(data, std::uint32_t(adler));
    putChunk(out, "IDAT", data.data(), data.size());
  }
  putChunk(out, "IEND", nullptr, 0);
  return QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size()));
}

QByteArray ancillaryChunks(const QByteArray& png) {
  QByteArray chunks;
  qsizetype at = 8;
  while (at + 12 <= png.size()) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(png.constData() + at);
    const std::uint32_t length = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    if (length > std::uint32_t(png.size() - at - 12)) break;
    const QByteArray type = png.mid(at + 4, 4);
    if (type == "IDAT" || type == "IEND") break;
    if (type != "IHDR") chunks += png.mid(at, 12 + qsizetype(length));
    at += 12 + qsizetype(length);
  }
  return chunks;
}

}  // namespace pictavo::CapturePng
