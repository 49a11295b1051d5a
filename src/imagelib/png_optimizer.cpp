#include "imagelib/png_optimizer.h"

#include "imagelib/block_pool.h"
#include "imagelib/byte_order.h"
#include "imagelib/image_codec.h"
#include "imagelib/png_chunks.h"
#include "imagelib/png_filters.h"
#include "imagelib/split_deflate.h"
#include "imagelib/work_pool.h"

#include <libdeflate.h>
#include <spng.h>
extern "C" {
#include <zopfli/zopfli.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace pictavo::imagelib {
namespace {

constexpr const char* kNotPng = "Invalid header detected; Not a PNG file";
constexpr const char* kInvalidData = "Invalid data found; unable to read PNG file";
constexpr const char* kTruncated = "Missing data in the file; the file is truncated";
constexpr const char* kApngOrder = "APNG chunks are out of order";

enum class Strategy { none, sub, up, average, paeth, minSum, entropy, bigrams, bigramEntropy, bruteForce };

struct Plan {
  std::vector<Strategy> strategies;
  int bruteLines = 0;
  int bruteLevel = 1;
  int deflateLevel = 11;
  bool fullEvaluation = false;
};

Plan planFor(int preset) {
  using S = Strategy;
  const std::vector<S> preset2{S::none, S::sub, S::entropy, S::bigrams};
  std::vector<S> preset3 = preset2;
  preset3.push_back(S::bigramEntropy);
  preset3.push_back(S::bruteForce);
  switch (std::clamp(preset, 0, 6)) {
    case 0: return {{S::none, S::minSum}, 0, 1, 5, false};
    case 1: return {{S::none, S::bigrams}, 0, 1, 10, false};
    case 2: return {preset2, 0, 1, 11, false};
    case 3: return {preset3, 3, 1, 11, false};
    case 4: return {preset3, 4, 1, 12, false};
    case 5: return {preset3, 8, 1, 12, true};
    default:
      return {{S::none, S::sub, S::up, S::average, S::paeth, S::minSum, S::entropy, S::bigrams, S::bigramEntropy,
               S::bruteForce},
              8, 5, 12, true};
  }
}

// ---- deflate -------------------------------------------------------------------------------------------

struct Compressor {
  bool exhaustive = false;
  int iterations = 15;
  int level = 11;

  Bytes compress(ByteView data) const {
    if (!exhaustive) return zlibCompress(data, level);
    return compressExhaustively(data);
  }

  // A picture's rows: in pieces on the work pool, so that a 4K screen does not wait on one thread. A piece
  // starts without the window before it, which costs one or two bytes in a thousand.
  Bytes compressRows(ByteView rows) const {
    if (exhaustive) return compressExhaustively(rows);
    return deflateInPieces(rows, {.pieceBytes = kRowPieceBytes, .level = level, .primedZlib = false});
  }

 private:
  static constexpr std::size_t kRowPieceBytes = 4 << 20;

  Bytes compressExhaustively(ByteView data) const {
    ZopfliOptions options;
    ZopfliInitOptions(&options);
    options.numiterations = iterations;
    options.blocksplittingmax = 15;
    unsigned char* out = nullptr;
    std::size_t size = 0;
    ZopfliCompress(&options, ZOPFLI_FORMAT_ZLIB, data.data(), data.size(), &out, &size);
    Bytes bytes(out, out + size);
    std::free(out);
    return bytes;
  }
};

std::size_t deflatedSize(ByteView data, int level) {
  std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> c(libdeflate_alloc_compressor(level),
                                                                                  libdeflate_free_compressor);
  if (!c) throw std::bad_alloc();
  WorkBytes out(libdeflate_deflate_compress_bound(c.get(), data.size()));
  return libdeflate_deflate_compress(c.get(), data.data(), data.size(), out.data(), out.size());
}

// ---- pixel model -----------------------------------------------------------------------------------------

struct Header {
  std::uint32_t width = 0, height = 0;
  std::uint8_t depth = 8, colourType = 0, interlace = 0;
};

unsigned channelsOf(std::uint8_t colourType) {
  switch (colourType) {
    case 0: case 3: return 1;
    case 4: return 2;
    case 2: return 3;
    default: return 4;
  }
}

// The packed, unfiltered rows of the chosen output format.
struct Raster {
  Header header;
  std::size_t rowBytes = 0;
  unsigned bpp = 1;  // bytes per complete pixel for filtering, at least 1
  WorkBytes rows;    // height * rowBytes
  Bytes palette;     // RGB triples
  Bytes paletteAlpha;
  std::optional<Bytes> keyTrns;
};

std::size_t rowBytesOf(std::uint32_t width, unsigned bitsPerPixel) {
  return (std::size_t{width} * bitsPerPixel + 7) / 8;
}

void setPacked(std::uint8_t* row, std::size_t x, unsigned depth, unsigned value) {
  const std::size_t bit = x * depth;
  const unsigned shift = 8 - depth - static_cast<unsigned>(bit % 8);
  row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | (value << shift));
}

unsigned smallestDepthFor(std::size_t colours) { return colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8; }

unsigned smallestGreyDepth(const std::uint8_t* rgba, std::size_t count) {
  unsigned depth = 1;
  for (std::size_t i = 0; i < count && depth < 8; ++i) {
    const unsigned v = rgba[i * 4];
    while (depth < 8 && v % (255 / ((1u << depth) - 1)) != 0) depth *= 2;
  }
  return depth;
}

struct Rules {
  bool greyAllowed = true;    // may a colour image become grey
  bool colourAllowed = true;  // may a grey image become colour (palette)
};

// Rows a band holds, in the raster's making and in the filtering. A band of the brute force starts its window
// afresh a few rows before its first one, so the bands run apart and the bytes depend on the picture only, never
// on the number of threads.
constexpr std::uint32_t kBandRows = 128;

std::uint32_t bandCount(std::uint32_t height) { return (height + kBandRows - 1) / kBandRows; }

// body(band, first row, end row) for each band of `height` rows, on the work pool.
template <class Body>
void forEachBand(std::uint32_t height, const Body& body) {
  WorkPool::shared().parallelFor(bandCount(height), [&](std::size_t band) {
    const std::uint32_t begin = static_cast<std::uint32_t>(band) * kBandRows;
    body(band, begin, std::min(height, begin + kBandRows));
  });
}

// What a band's pixels need: its colours in the order first seen, up to the 257th, past which no palette fits.
struct ColourSurvey {
  bool opaque = true, grey = true;
  std::vector<std::uint32_t> order;
  unsigned greyDepth = 1;
};

ColourSurvey surveyColours(const std::uint8_t* rgba, std::size_t count) {
  ColourSurvey s;
  std::unordered_set<std::uint32_t> seen;
  std::uint32_t previous = 0;
  bool havePrevious = false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = &rgba[i * 4];
    s.opaque &= p[3] == 255;
    s.grey &= p[0] == p[1] && p[1] == p[2];
    std::uint32_t key;
    std::memcpy(&key, p, 4);
    if (havePrevious && key == previous) continue;
    previous = key;
    havePrevious = true;
    if (s.order.size() <= 256 && seen.insert(key).second) s.order.push_back(key);
  }
  if (s.grey) s.greyDepth = smallestGreyDepth(rgba, count);
  return s;
}

// The bands' surveys are merged in their order, so the palette's order is that of one pass over the picture.
Raster buildRaster8(const Bytes& rgba, const Header& in, const Rules& rules) {
  const std::size_t width = in.width;
  std::vector<ColourSurvey> surveys(bandCount(in.height));
  forEachBand(in.height, [&](std::size_t band, std::uint32_t begin, std::uint32_t end) {
    surveys[band] = surveyColours(&rgba[begin * width * 4], (end - begin) * width);
  });
  bool opaque = true, grey = true, tooMany = false;
  unsigned greyDepth = 1;
  std::unordered_map<std::uint32_t, std::uint32_t> colours;
  std::vector<std::uint32_t> order;
  for (const ColourSurvey& s : surveys) {
    opaque &= s.opaque;
    grey &= s.grey;
    greyDepth = std::max(greyDepth, s.greyDepth);
    tooMany |= s.order.size() > 256;
    for (std::uint32_t key : s.order)
      if (order.size() <= 256 && colours.emplace(key, 0).second) order.push_back(key);
  }
  surveys.clear();
  const bool inputGrey = in.colourType == 0 || in.colourType == 4;
  const bool greyOk = grey && (inputGrey || rules.greyAllowed);
  const bool paletteOk = !tooMany && order.size() <= 256 && (!inputGrey || rules.colourAllowed);

  Raster r;
  r.header = in;
  r.header.interlace = 0;
  r.header.depth = 8;
  if (greyOk && opaque) {
    if (!(paletteOk && smallestDepthFor(order.size()) < greyDepth)) {
      r.header.colourType = 0;
      r.header.depth = static_cast<std::uint8_t>(greyDepth);
      r.rowBytes = rowBytesOf(in.width, greyDepth);
      r.rows.assign(r.rowBytes * in.height, 0);
      const unsigned scale = 255 / ((1u << greyDepth) - 1);
      forEachBand(in.height, [&](std::size_t, std::uint32_t begin, std::uint32_t end) {
        for (std::uint32_t y = begin; y < end; ++y)
          for (std::uint32_t x = 0; x < in.width; ++x) {
            const unsigned v = rgba[(y * width + x) * 4] / scale;
            if (greyDepth == 8) r.rows[y * r.rowBytes + x] = static_cast<std::uint8_t>(v);
            else setPacked(&r.rows[y * r.rowBytes], x, greyDepth, v);
          }
      });
      r.bpp = 1;
      return r;
    }
  }
  if (paletteOk) {
    // Translucent entries first, so tRNS stays short.
    std::stable_partition(order.begin(), order.end(), [](std::uint32_t key) { return (key >> 24) != 255; });
    for (std::size_t i = 0; i < order.size(); ++i) colours[order[i]] = static_cast<std::uint32_t>(i);
    const unsigned depth = smallestDepthFor(order.size());
    r.header.colourType = 3;
    r.header.depth = static_cast<std::uint8_t>(depth);
    for (std::uint32_t key : order) {
      r.palette.push_back(static_cast<std::uint8_t>(key));
      r.palette.push_back(static_cast<std::uint8_t>(key >> 8));
      r.palette.push_back(static_cast<std::uint8_t>(key >> 16));
      if ((key >> 24) != 255) r.paletteAlpha.push_back(static_cast<std::uint8_t>(key >> 24));
    }
    r.rowBytes = rowBytesOf(in.width, depth);
    r.rows.assign(r.rowBytes * in.height, 0);
    forEachBand(in.height, [&](std::size_t, std::uint32_t begin, std::uint32_t end) {
      // Screens repeat a colour along a row: the last one's index is kept rather than looked up again.
      std::uint32_t lastKey;
      std::memcpy(&lastKey, &rgba[begin * width * 4], 4);
      unsigned lastIndex = colours.at(lastKey);
      for (std::uint32_t y = begin; y < end; ++y)
        for (std::uint32_t x = 0; x < in.width; ++x) {
          std::uint32_t key;
          std::memcpy(&key, &rgba[(y * width + x) * 4], 4);
          if (key != lastKey) {
            lastKey = key;
            lastIndex = colours.at(key);
          }
          if (depth == 8) r.rows[y * r.rowBytes + x] = static_cast<std::uint8_t>(lastIndex);
          else setPacked(&r.rows[y * r.rowBytes], x, depth, lastIndex);
        }
    });
    r.bpp = 1;
    return r;
  }
  const bool asGrey = greyOk;
  const unsigned channels = (asGrey ? 1 : 3) + (opaque ? 0 : 1);
  r.header.colourType = static_cast<std::uint8_t>(asGrey ? (opaque ? 0 : 4) : (opaque ? 2 : 6));
  r.rowBytes = width * channels;
  r.bpp = channels;
  r.rows.resize(r.rowBytes * in.height);
  static constexpr int kPick[4][4] = {{0}, {0, 3}, {0, 1, 2}, {0, 1, 2, 3}};
  const int* pick = kPick[channels - 1];
  forEachBand(in.height, [&](std::size_t, std::uint32_t begin, std::uint32_t end) {
    std::uint8_t* out = &r.rows[begin * r.rowBytes];
    for (std::size_t i = begin * width; i < end * width; ++i)
      for (unsigned c = 0; c < channels; ++c) *out++ = rgba[i * 4 + pick[c]];
  });
  return r;
}

Raster buildRaster16(const std::vector<std::uint16_t>& rgba, const Header& in, const Rules& rules) {
  const std::size_t count = std::size_t{in.width} * in.height;
  bool opaque = true, grey = true;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t* p = &rgba[i * 4];
    opaque &= p[3] == 65535;
    grey &= p[0] == p[1] && p[1] == p[2];
  }
  const bool inputGrey = in.colourType == 0 || in.colourType == 4;
  const bool asGrey = grey && (inputGrey || rules.greyAllowed);
  const unsigned channels = (asGrey ? 1 : 3) + (opaque ? 0 : 1);
  Raster r;
  r.header = in;
  r.header.interlace = 0;
  r.header.depth = 16;
  r.header.colourType = static_cast<std::uint8_t>(asGrey ? (opaque ? 0 : 4) : (opaque ? 2 : 6));
  r.rowBytes = std::size_t{in.width} * channels * 2;
  r.bpp = channels * 2;
  r.rows.resize(r.rowBytes * in.height);
  static constexpr int kPick[4][4] = {{0}, {0, 3}, {0, 1, 2}, {0, 1, 2, 3}};
  std::uint8_t* out = r.rows.data();
  for (std::size_t i = 0; i < count; ++i)
    for (unsigned c = 0; c < channels; ++c) {
      const std::uint16_t v = rgba[i * 4 + kPick[channels - 1][c]];
      *out++ = static_cast<std::uint8_t>(v >> 8);
      *out++ = static_cast<std::uint8_t>(v);
    }
  return r;
}

// ---- filtering -----------------------------------------------------------------------------------------

// Bigram counters kept zero between rows: only the entries a row touched are cleared after it.
struct BigramCounts {
  std::vector<std::uint32_t> counts = std::vector<std::uint32_t>(65536, 0);
  std::vector<std::uint16_t> touched;
};

// Both bigram scores of a row from one count: how many distinct bigrams it has, and their entropy.
struct BigramScores {
  double distinct = 0;
  double entropy = 0;
};

BigramScores bigramScores(const std::uint8_t* f, std::size_t n, BigramCounts& scratch, bool withEntropy) {
  std::vector<std::uint32_t>& counts = scratch.counts;
  std::vector<std::uint16_t>& touched = scratch.touched;
  touched.clear();
  for (std::size_t i = 1; i < n; ++i) {
    const std::uint16_t key = static_cast<std::uint16_t>((f[i - 1] << 8) | f[i]);
    if (counts[key]++ == 0) touched.push_back(key);
  }
  BigramScores scores;
  scores.distinct = static_cast<double>(touched.size());
  if (withEntropy) {
    const double total = n > 1 ? static_cast<double>(n - 1) : 1.0;
    for (auto key : touched) scores.entropy -= counts[key] * std::log2(counts[key] / total);
  }
  for (auto key : touched) counts[key] = 0;
  return scores;
}

bool isBigramStrategy(Strategy s) { return s == Strategy::bigrams || s == Strategy::bigramEntropy; }

// The score of a row under minimum sum or entropy; the bigram strategies count through bigramScores.
double rowScore(Strategy s, const std::uint8_t* f, std::size_t n) {
  switch (s) {
    case Strategy::minSum: {
      std::uint64_t sum = 0;
      for (std::size_t i = 0; i < n; ++i) sum += f[i] < 128 ? f[i] : 256 - f[i];
      return static_cast<double>(sum);
    }
    case Strategy::entropy: {
      std::array<std::uint32_t, 256> hist{};
      for (std::size_t i = 0; i < n; ++i) ++hist[f[i]];
      double e = 0;
      for (auto h : hist)
        if (h) e -= h * std::log2(static_cast<double>(h) / n);
      return e;
    }
    default: return 0;
  }
}

int fixedFilterOf(Strategy s) {
  switch (s) {
    case Strategy::none: return 0;
    case Strategy::sub: return 1;
    case Strategy::up: return 2;
    case Strategy::average: return 3;
    case Strategy::paeth: return 4;
    default: return -1;
  }
}

// The brute force over rows [begin, end), written from `out` on: each row takes the filter whose bytes compress
// smallest after the `lines - 1` rows chosen before it. `known` holds, by row, a filter an earlier pass chose
// there (or -1): a row whose `lines - 1` rows before it were chosen alike has the same window, so it takes that
// filter without the trials.
void bruteForceBand(const Raster& r, std::uint32_t begin, std::uint32_t end, int lines, int level,
                    std::span<const std::int8_t> known, std::uint8_t* out) {
  const std::size_t n = r.rowBytes;
  const std::uint32_t back = static_cast<std::uint32_t>(std::max(lines - 1, 0));
  const std::uint32_t first = begin > back ? begin - back : 0;
  std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> c(libdeflate_alloc_compressor(level),
                                                                                  libdeflate_free_compressor);
  if (!c) throw std::bad_alloc();
  // The last `lines - 1` chosen rows, warm-up rows included, each with its filter byte.
  Bytes chosen;
  std::array<Bytes, 5> trial;
  for (auto& t : trial) t.resize(n);
  Bytes window, compressed;
  std::vector<std::int8_t> chosenTypes;  // of the rows in `chosen`, oldest first
  auto sameWindow = [&](std::uint32_t y) {
    if (known.empty() || known[y] < 0 || chosenTypes.size() != back || y < back) return false;
    for (std::uint32_t k = 1; k <= back; ++k)
      if (known[y - k] < 0 || known[y - k] != chosenTypes[back - k]) return false;
    return true;
  };
  for (std::uint32_t y = first; y < end; ++y) {
    const std::uint8_t* row = &r.rows[y * n];
    const std::uint8_t* prev = y ? &r.rows[(y - 1) * n] : nullptr;
    int best = 0;
    std::size_t bestSize = 0;
    if (sameWindow(y)) {
      best = known[y];
      filterRow(best, row, prev, n, r.bpp, trial[best].data());
    } else {
      for (int t = 0; t < 5; ++t) {
        filterRow(t, row, prev, n, r.bpp, trial[t].data());
        window.assign(chosen.begin(), chosen.end());
        window.push_back(static_cast<std::uint8_t>(t));
        window.insert(window.end(), trial[t].begin(), trial[t].end());
        compressed.resize(libdeflate_deflate_compress_bound(c.get(), window.size()));
        const std::size_t size =
            libdeflate_deflate_compress(c.get(), window.data(), window.size(), compressed.data(), compressed.size());
        if (t == 0 || size < bestSize) {
          best = t;
          bestSize = size;
        }
      }
    }
    if (back > 0) {
      if (chosen.size() == back * (n + 1)) {
        chosen.erase(chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(n + 1));
        chosenTypes.erase(chosenTypes.begin());
      }
      chosen.push_back(static_cast<std::uint8_t>(best));
      chosen.insert(chosen.end(), trial[best].begin(), trial[best].end());
      chosenTypes.push_back(static_cast<std::int8_t>(best));
    }
    if (y < begin) continue;
    std::uint8_t* target = &out[(y - begin) * (n + 1)];
    target[0] = static_cast<std::uint8_t>(best);
    std::memcpy(target + 1, trial[best].data(), n);
  }
}

// Rows [begin, end) filtered by each of `strategies`, written from row `at` of each output on: the heuristics
// score the same five trial filterings of a row, and the two bigram ones the same counts. A row's choice depends
// on that row and the one above only.
void filterBand(const Raster& r, std::span<const Strategy> strategies, std::uint32_t begin, std::uint32_t end,
                std::size_t at, std::vector<WorkBytes>& outs) {
  const std::size_t n = r.rowBytes;
  const int fixed = strategies.size() == 1 ? fixedFilterOf(strategies[0]) : -1;
  if (fixed >= 0) {
    for (std::uint32_t y = begin; y < end; ++y) {
      std::uint8_t* target = &outs[0][(at + y - begin) * (n + 1)];
      target[0] = static_cast<std::uint8_t>(fixed);
      filterRow(fixed, &r.rows[y * n], y ? &r.rows[(y - 1) * n] : nullptr, n, r.bpp, target + 1);
    }
    return;
  }
  std::array<Bytes, 5> trial;
  for (auto& t : trial) t.resize(n);
  BigramCounts scratch;
  const bool withEntropy = std::find(strategies.begin(), strategies.end(), Strategy::bigramEntropy) != strategies.end();
  std::vector<int> best(strategies.size());
  std::vector<double> bestScore(strategies.size());
  for (std::uint32_t y = begin; y < end; ++y) {
    const std::uint8_t* row = &r.rows[y * n];
    const std::uint8_t* prev = y ? &r.rows[(y - 1) * n] : nullptr;
    for (int t = 0; t < 5; ++t) {
      filterRow(t, row, prev, n, r.bpp, trial[t].data());
      std::optional<BigramScores> bigrams;
      for (std::size_t k = 0; k < strategies.size(); ++k) {
        double score;
        if (isBigramStrategy(strategies[k])) {
          if (!bigrams) bigrams = bigramScores(trial[t].data(), n, scratch, withEntropy);
          score = strategies[k] == Strategy::bigrams ? bigrams->distinct : bigrams->entropy;
        } else {
          score = rowScore(strategies[k], trial[t].data(), n);
        }
        if (t == 0 || score < bestScore[k]) {
          best[k] = t;
          bestScore[k] = score;
        }
      }
    }
    for (std::size_t k = 0; k < strategies.size(); ++k) {
      std::uint8_t* target = &outs[k][(at + y - begin) * (n + 1)];
      target[0] = static_cast<std::uint8_t>(best[k]);
      std::memcpy(target + 1, trial[best[k]].data(), n);
    }
  }
}

struct RowSpan {
  std::uint32_t begin = 0, end = 0;
};

// The whole picture, a band at a time.
std::vector<RowSpan> bandsOf(std::uint32_t height) {
  std::vector<RowSpan> spans;
  for (std::uint32_t begin = 0; begin < height; begin += kBandRows)
    spans.push_back({begin, std::min(height, begin + kBandRows)});
  return spans;
}

// Where the candidates of a large picture are compared: a strip from the middle of every band, an eighth of its
// rows spread over the whole picture. A screen's filterings rank alike there and over all rows, and the trials
// of every candidate over every row were most of the optimiser's work before its final deflate.
constexpr std::uint32_t kSampleRows = 16;
constexpr std::size_t kSampledFrom = 4 << 20;  // filtered bytes; below, every row is compared

bool comparedOnSample(const Raster& r) { return (r.rowBytes + 1) * r.header.height >= kSampledFrom; }

std::vector<RowSpan> sampleOf(std::uint32_t h) {
  std::vector<RowSpan> spans;
  for (std::uint32_t begin = 0; begin < h; begin += kBandRows) {
    const std::uint32_t end = std::min(h, begin + kBandRows);
    const std::uint32_t first = begin + (end - begin - std::min(end - begin, kSampleRows)) / 2;
    spans.push_back({first, std::min(end, first + kSampleRows)});
  }
  return spans;
}

// The rows of `spans`, one after the other, filtered by each of `strategies`, a span at a time on the work pool:
// scoring a 4K screen's rows on one thread kept every other candidate waiting.
std::vector<WorkBytes> filterRows(const Raster& r, std::span<const Strategy> strategies, std::span<const RowSpan> spans,
                                  int bruteLines, int bruteLevel, std::span<const std::int8_t> known = {}) {
  std::vector<std::size_t> at(spans.size() + 1, 0);
  for (std::size_t i = 0; i < spans.size(); ++i) at[i + 1] = at[i] + (spans[i].end - spans[i].begin);
  std::vector<WorkBytes> outs(strategies.size());
  for (auto& out : outs) out.resize((r.rowBytes + 1) * at.back());
  const bool brute = strategies.size() == 1 && strategies[0] == Strategy::bruteForce;
  WorkPool::shared().parallelFor(spans.size(), [&](std::size_t i) {
    const auto [begin, end] = spans[i];
    if (brute) bruteForceBand(r, begin, end, bruteLines, bruteLevel, known, &outs[0][at[i] * (r.rowBytes + 1)]);
    else filterBand(r, strategies, begin, end, at[i], outs);
  });
  return outs;
}

// ---- chunks ------------------------------------------------------------------------------------------

bool isStandardSrgbProfile(const Bytes& profile) {
  if (profile.size() < 132 || std::memcmp(&profile[16], "RGB ", 4) != 0) return false;
  const std::string_view text(reinterpret_cast<const char*>(profile.data()), profile.size());
  return text.find("sRGB IEC61966-2.1") != std::string_view::npos ||
         text.find("sRGB IEC61966-2-1") != std::string_view::npos;
}

bool keptInSafeMode(const PngChunk& c) {
  for (const char* name : {"cICP", "iCCP", "sRGB", "pHYs", "acTL", "fcTL", "fdAT"})
    if (c.is(name)) return true;
  return false;
}

std::size_t filteredSize(const Header& h) {
  const unsigned bits = channelsOf(h.colourType) * h.depth;
  if (h.interlace == 0) return (rowBytesOf(h.width, bits) + 1) * h.height;
  static constexpr int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::size_t total = 0;
  for (const auto& p : kPass) {
    const std::uint64_t w = h.width > std::uint32_t(p[0]) ? (h.width - p[0] + p[2] - 1) / p[2] : 0;
    const std::uint64_t hh = h.height > std::uint32_t(p[1]) ? (h.height - p[1] + p[3] - 1) / p[3] : 0;
    if (w && hh) total += (rowBytesOf(static_cast<std::uint32_t>(w), bits) + 1) * hh;
  }
  return total;
}

std::string mapChunkError(const std::string& e) {
  if (e == kSignatureMismatch) return kNotPng;
  if (e == kTruncatedChunk) return kTruncated;
  return kInvalidData;
}

bool apngInOrder(const std::vector<PngChunk>& chunks) {
  bool seenIdat = false, seenActl = false;
  std::uint32_t expected = 0;
  for (const auto& c : chunks) {
    if (c.is("IDAT")) seenIdat = true;
    if (c.is("acTL")) {
      if (seenIdat || seenActl) return false;
      seenActl = true;
    }
    if (c.is("fcTL") || c.is("fdAT")) {
      if (!seenActl || c.data.size() < 4 || readBE32(c.data.data()) != expected) return false;
      ++expected;
    }
  }
  return true;
}

std::uint8_t srgbIntent(const Bytes& profile) {
  return static_cast<std::uint8_t>(readBE32(&profile[64]) & 3);
}

}  // namespace

std::expected<Bytes, std::string> optimizePng(ByteView input, const PngOptimizerOptions& options) {
  auto parsed = parsePngChunks(input);
  if (!parsed) return std::unexpected(mapChunkError(parsed.error()));
  std::vector<PngChunk>& chunks = *parsed;
  if (!chunks.front().is("IHDR") || chunks.front().data.size() != 13) return std::unexpected(kInvalidData);
  if (std::none_of(chunks.begin(), chunks.end(), [](const PngChunk& c) { return c.is("IDAT"); }))
    return std::unexpected(kInvalidData);
  const bool animated = std::any_of(chunks.begin(), chunks.end(), [](const PngChunk& c) { return c.is("acTL"); });
  if (animated && !apngInOrder(chunks)) return std::unexpected(kApngOrder);

  Header header;
  const Bytes ihdr = chunks.front().data;
  header.width = readBE32(&ihdr[0]);
  header.height = readBE32(&ihdr[4]);
  header.depth = ihdr[8];
  header.colourType = ihdr[9];
  header.interlace = ihdr[12];
  if (exceedsDecodeLimit(header.width, header.height, header.depth == 16 ? 8 : 4)) return std::unexpected(kTooLarge);

  const Plan plan = planFor(options.preset);
  const Compressor compressor{options.exhaustive, options.exhaustiveIterations, plan.deflateLevel};

  // Chunk policy.
  const bool hasSrgb = std::any_of(chunks.begin(), chunks.end(), [](const PngChunk& c) { return c.is("sRGB"); });
  std::vector<PngChunk> kept;
  bool keepsIcc = false, keepsColourBound = false;
  for (auto& c : chunks) {
    if (c.is("caBX") || c.is("iDOT")) continue;
    if (c.critical() || c.is("tRNS")) {
      kept.push_back(std::move(c));
      continue;
    }
    if (options.stripSafe && !keptInSafeMode(c)) continue;
    if (c.is("iCCP")) {
      const auto profile = pngIccProfile(std::vector<PngChunk>{c});
      if (options.stripSafe && hasSrgb) continue;
      if (options.stripSafe && profile && isStandardSrgbProfile(*profile)) {
        kept.push_back(makePngChunk("sRGB", Bytes{srgbIntent(*profile)}));
        continue;
      }
      if (profile) {
        const auto nul = std::find(c.data.begin(), c.data.end(), 0);
        Bytes data(c.data.begin(), nul + 2);
        const Bytes packed = compressor.compress(*profile);
        data.insert(data.end(), packed.begin(), packed.end());
        if (data.size() < c.data.size()) c.data = std::move(data);
      }
      keepsIcc = true;
    }
    if (c.is("bKGD") || c.is("sBIT") || c.is("hIST")) keepsColourBound = true;
    kept.push_back(std::move(c));
  }
  const bool keepsSrgb = std::any_of(kept.begin(), kept.end(), [](const PngChunk& c) { return c.is("sRGB"); });

  std::vector<PngChunk> out;
  if (animated || keepsColourBound) {
    // The image data stays as filtered; only the compression changes.
    Bytes stream;
    for (const auto& c : kept)
      if (c.is("IDAT")) stream.insert(stream.end(), c.data.begin(), c.data.end());
    auto inflated = zlibDecompress(stream, filteredSize(header) + 1);
    if (!inflated) return std::unexpected(kInvalidData);
    Bytes idat = compressor.compressRows(*inflated);
    bool placed = false;
    for (auto& c : kept) {
      if (c.is("IDAT")) {
        if (!placed) out.push_back(makePngChunk("IDAT", std::move(idat)));
        placed = true;
        continue;
      }
      out.push_back(std::move(c));
    }
  } else {
    Bytes decoded;
    // A capture's plain 8-bit RGB or RGBA inflates several times faster through the codec's own reader; anything
    // it turns down is left to spng, whose verdict then holds.
    if (header.depth == 8 && (header.colourType == 2 || header.colourType == 6) && header.interlace == 0)
      if (auto image = decodePngRgba(input); image && image->channels == 4) decoded = std::move(image->pixels);
    if (decoded.empty()) {
      std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), spng_ctx_free);
      if (!ctx) throw std::bad_alloc();
      spng_set_png_buffer(ctx.get(), input.data(), input.size());
      const int format = header.depth == 16 ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
      std::size_t size = 0;
      if (spng_decoded_image_size(ctx.get(), format, &size) != 0) return std::unexpected(kInvalidData);
      decoded.resize(size);
      if (int e = spng_decode_image(ctx.get(), decoded.data(), decoded.size(), format, SPNG_DECODE_TRNS))
        return std::unexpected(e == SPNG_EOF ? kTruncated : kInvalidData);
    }
    const std::size_t size = decoded.size();

    Rules rules;
    rules.greyAllowed = !keepsIcc && !(keepsSrgb && !options.stripSafe);
    rules.colourAllowed = !keepsIcc;
    Raster raster;
    if (header.depth == 16) {
      std::vector<std::uint16_t> wide(size / 2);
      std::memcpy(wide.data(), decoded.data(), size);
      const bool reducible = std::all_of(wide.begin(), wide.end(), [](std::uint16_t v) { return (v >> 8) == (v & 255); });
      if (reducible) {
        Bytes narrow(wide.size());
        for (std::size_t i = 0; i < wide.size(); ++i) narrow[i] = static_cast<std::uint8_t>(wide[i]);
        raster = buildRaster8(narrow, header, rules);
      } else {
        raster = buildRaster16(wide, header, rules);
      }
    } else {
      raster = buildRaster8(decoded, header, rules);
    }
    decoded = Bytes();

    // Evaluate the filter strategies in parallel; keep only the best candidate, the first strategy of the plan
    // on a tie. Strategies often pick the same filter for every row: such a candidate is the same bytes as one
    // seen before it and is not compressed again. Compared on a sample, only the winner filters every row.
    const std::vector<RowSpan> whole = bandsOf(raster.header.height);
    const bool sampled = !plan.fullEvaluation && comparedOnSample(raster);
    const std::vector<RowSpan> compared = sampled ? sampleOf(raster.header.height) : whole;
    std::mutex bestMutex;
    std::size_t bestSize = SIZE_MAX;
    std::size_t bestIndex = SIZE_MAX;
    Bytes best;          // compressed, when every candidate is compressed in full
    WorkBytes bestRows;  // filtered, to be compressed once
    std::vector<Bytes> seenFilters;
    auto evaluate = [&](std::size_t i, WorkBytes filtered) {
      Bytes filters(filtered.size() / (raster.rowBytes + 1));
      for (std::size_t y = 0; y < filters.size(); ++y) filters[y] = filtered[y * (raster.rowBytes + 1)];
      {
        std::lock_guard lock(bestMutex);
        if (std::find(seenFilters.begin(), seenFilters.end(), filters) != seenFilters.end()) return;
        seenFilters.push_back(std::move(filters));
      }
      Bytes candidate;
      std::size_t score;
      if (plan.fullEvaluation) {
        candidate = compressor.compress(filtered);
        score = candidate.size();
      } else {
        score = deflatedSize(filtered, 3);
      }
      std::lock_guard lock(bestMutex);
      if (score < bestSize || (score == bestSize && i < bestIndex)) {
        bestSize = score;
        bestIndex = i;
        if (plan.fullEvaluation) best = std::move(candidate);
        else bestRows = std::move(filtered);
      }
    };
    // The two bigram strategies count once between them.
    std::vector<std::vector<std::size_t>> passes;
    for (std::size_t i = 0; i < plan.strategies.size(); ++i) {
      auto joined = std::find_if(passes.begin(), passes.end(), [&](const std::vector<std::size_t>& pass) {
        return isBigramStrategy(plan.strategies[i]) && isBigramStrategy(plan.strategies[pass.front()]);
      });
      if (joined != passes.end()) joined->push_back(i);
      else passes.push_back({i});
    }
    WorkPool::shared().parallelFor(passes.size(), [&](std::size_t p) {
      std::vector<Strategy> strategies;
      for (std::size_t i : passes[p]) strategies.push_back(plan.strategies[i]);
      std::vector<WorkBytes> filtered = filterRows(raster, strategies, compared, plan.bruteLines, plan.bruteLevel);
      WorkPool::shared().parallelFor(filtered.size(), [&](std::size_t k) { evaluate(passes[p][k], std::move(filtered[k])); });
    });
    if (sampled) {
      const Strategy winner = plan.strategies[bestIndex];
      // The brute force keeps what it chose on the sample: most of a strip's rows need no trials again.
      std::vector<std::int8_t> known;
      if (winner == Strategy::bruteForce) {
        known.assign(raster.header.height, -1);
        std::size_t at = 0;
        for (const RowSpan& span : compared)
          for (std::uint32_t y = span.begin; y < span.end; ++y, ++at)
            known[y] = static_cast<std::int8_t>(bestRows[at * (raster.rowBytes + 1)]);
      }
      bestRows = std::move(filterRows(raster, std::span(&winner, 1), whole, plan.bruteLines, plan.bruteLevel, known)[0]);
    }
    Bytes idat = plan.fullEvaluation ? std::move(best) : compressor.compressRows(bestRows);

    Bytes newHeader(13);
    std::memcpy(newHeader.data(), ihdr.data(), 8);
    newHeader[8] = raster.header.depth;
    newHeader[9] = raster.header.colourType;
    newHeader[10] = 0;
    newHeader[11] = 0;
    newHeader[12] = 0;
    out.push_back(makePngChunk("IHDR", std::move(newHeader)));
    bool placed = false;
    for (auto& c : kept) {
      if (c.is("IHDR") || c.is("PLTE") || c.is("tRNS")) continue;
      if (c.is("IDAT")) {
        if (placed) continue;
        placed = true;
        if (!raster.palette.empty()) out.push_back(makePngChunk("PLTE", raster.palette));
        if (!raster.paletteAlpha.empty()) out.push_back(makePngChunk("tRNS", raster.paletteAlpha));
        out.push_back(makePngChunk("IDAT", std::move(idat)));
        continue;
      }
      out.push_back(std::move(c));
    }
  }
  Bytes result = serializePngChunks(out);
  if (result.size() >= input.size()) return Bytes(input.begin(), input.end());
  return result;
}

}  // namespace pictavo::imagelib
