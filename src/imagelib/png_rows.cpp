#include "imagelib/png_rows.h"

#include "imagelib/byte_order.h"
#include "imagelib/png_filters.h"
#include "imagelib/work_pool.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace pictavo::imagelib {
namespace {

using Inflater = std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)>;

Inflater newInflater() {
  Inflater inflater(libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
  if (!inflater) throw std::bad_alloc();
  return inflater;
}

// The empty stored block a sync flush ends with, and a final one put after a piece so that it inflates alone.
constexpr std::uint8_t kSyncFlushEnd[] = {0x00, 0x00, 0xFF, 0xFF};
constexpr std::uint8_t kFinalEmptyBlock[] = {0x01, 0x00, 0x00, 0xFF, 0xFF};

// A capture has at most 16 bands; a stream flushed at many more chunks is inflated whole.
constexpr std::size_t kMostPieces = 64;
// Deflate makes at most about 1032 bytes of one: a piece's room need be no larger.
constexpr std::size_t kMostExpansion = 1032;

bool endsWithSyncFlush(ByteView chunk) {
  return chunk.size() >= sizeof kSyncFlushEnd &&
         std::memcmp(chunk.data() + chunk.size() - sizeof kSyncFlushEnd, kSyncFlushEnd, sizeof kSyncFlushEnd) == 0;
}

bool inflateWhole(std::span<const ByteView> chunks, std::uint8_t* out, std::size_t size) {
  Bytes stream;
  for (ByteView chunk : chunks) stream.insert(stream.end(), chunk.begin(), chunk.end());
  std::size_t consumed = 0;
  return libdeflate_zlib_decompress_ex(newInflater().get(), stream.data(), stream.size(), out, size, &consumed,
                                       nullptr) == LIBDEFLATE_SUCCESS &&
         consumed == stream.size();
}

// Each chunk a deflate piece that needs nothing before it; false where that does not hold.
bool inflateSideBySide(std::span<const ByteView> chunks, std::uint8_t* out, std::size_t size) {
  const ByteView first = chunks.front(), last = chunks.back();
  if (chunks.size() > kMostPieces || first.size() < 2 || last.size() < 4 || (first[0] & 0x0F) != 8 || (first[1] & 0x20) != 0 ||
      ((first[0] << 8) | first[1]) % 31 != 0)
    return false;
  for (std::size_t i = 0; i + 1 < chunks.size(); ++i)
    if (!endsWithSyncFlush(chunks[i])) return false;
  const std::size_t count = chunks.size();
  struct Piece {
    std::unique_ptr<std::uint8_t[]> bytes;  // all but the first piece, until they are put in place
    std::size_t length = 0;
    uLong adler = 1;
    bool ok = false;
  };
  std::vector<Piece> pieces(count);
  WorkPool::shared().parallelFor(count, [&](std::size_t i) {
    ByteView data = chunks[i];
    if (i == 0) data = data.subspan(2);
    if (i + 1 == count) data = data.first(data.size() - 4);
    Bytes input(data.begin(), data.end());
    if (i + 1 < count) input.insert(input.end(), std::begin(kFinalEmptyBlock), std::end(kFinalEmptyBlock));
    Piece& piece = pieces[i];
    // Untouched room costs no memory: only the pages a piece writes are ever made.
    const std::size_t room = std::min(size, data.size() * kMostExpansion + 64);
    if (i > 0) piece.bytes.reset(new std::uint8_t[room]);
    std::uint8_t* target = i == 0 ? out : piece.bytes.get();
    std::size_t consumed = 0;
    piece.ok = libdeflate_deflate_decompress_ex(newInflater().get(), input.data(), input.size(), target,
                                                i == 0 ? size : room, &consumed, &piece.length) == LIBDEFLATE_SUCCESS &&
               consumed == input.size();
    if (piece.ok) piece.adler = libdeflate_adler32(1, target, piece.length);
  });
  std::vector<std::size_t> at(count + 1, 0);
  uLong adler = 1;
  for (std::size_t i = 0; i < count; ++i) {
    if (!pieces[i].ok) return false;
    at[i + 1] = at[i] + pieces[i].length;
    if (at[i + 1] > size) return false;
    adler = adler32_combine(adler, pieces[i].adler, z_off_t(pieces[i].length));
  }
  if (at[count] != size || adler != readBE32(last.data() + last.size() - 4)) return false;
  WorkPool::shared().parallelFor(count - 1, [&](std::size_t k) {
    const Piece& piece = pieces[k + 1];
    std::memcpy(out + at[k + 1], piece.bytes.get(), piece.length);
  });
  return true;
}

}  // namespace

bool inflateImageData(std::span<const ByteView> chunks, std::uint8_t* out, std::size_t size) {
  if (chunks.empty()) return false;
  if (chunks.size() > 1 && inflateSideBySide(chunks, out, size)) return true;
  return inflateWhole(chunks, out, size);
}

bool unfilterRows(const std::uint8_t* filtered, std::uint32_t height, std::size_t rowBytes, unsigned bpp,
                  const std::function<void(std::uint32_t y, const std::uint8_t* row)>& take) {
  const std::size_t stride = rowBytes + 1;
  // Runs of at least a 32nd of the picture, each starting on a row that needs none above.
  std::vector<std::uint32_t> starts{0};
  const std::uint32_t least = std::max<std::uint32_t>(height / 32, 16);
  for (std::uint32_t y = 1; y < height; ++y)
    if (filtered[y * stride] <= 1 && y - starts.back() >= least) starts.push_back(y);
  starts.push_back(height);
  std::atomic<bool> ok{true};
  WorkPool::shared().parallelFor(starts.size() - 1, [&](std::size_t run) {
    Bytes rows(2 * rowBytes);
    const std::uint8_t* prior = nullptr;
    std::uint8_t* current = rows.data();
    for (std::uint32_t y = starts[run]; y < starts[run + 1]; ++y) {
      const std::uint8_t* in = filtered + y * stride;
      if (!unfilterRow(in[0], in + 1, prior, rowBytes, bpp, current)) {
        ok = false;
        return;
      }
      take(y, current);
      prior = current;
      current = current == rows.data() ? rows.data() + rowBytes : rows.data();
    }
  });
  return ok;
}

}  // namespace pictavo::imagelib
