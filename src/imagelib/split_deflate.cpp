#include "imagelib/split_deflate.h"

#include "imagelib/byte_order.h"
#include "imagelib/work_pool.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <new>
#include <optional>

namespace pictavo::imagelib {
namespace {

constexpr std::size_t kWindowBytes = 32 * 1024;
// A stored block of no bytes ends a piece on a byte boundary without ending the stream, as zlib's sync flush does.
constexpr std::uint8_t kEmptyStoredBlock[] = {0x00, 0x00, 0xFF, 0xFF};

// Where a raw deflate stream's last block starts and where it ends, in bits; nullopt when zlib cannot read it.
struct FinalBlock {
  std::size_t startBit = 0;
  std::size_t endBit = 0;
};

std::optional<FinalBlock> findFinalBlock(ByteView stream, std::size_t inflatedBytes) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) throw std::bad_alloc();
  Bytes scratch(std::max<std::size_t>(inflatedBytes, 1));
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = scratch.data();
  z.avail_out = static_cast<uInt>(scratch.size());
  FinalBlock block;
  std::optional<FinalBlock> found;
  // Z_BLOCK stops at each block boundary; data_type then holds the unread bits of the last byte taken, plus 128,
  // plus 64 once the block just ended was the last.
  while (inflate(&z, Z_BLOCK) == Z_OK) {
    if (!(z.data_type & 128)) continue;
    const std::size_t bit = z.total_in * 8 - static_cast<std::size_t>(z.data_type & 7);
    if (z.data_type & 64) {
      block.endBit = bit;
      if ((bit + 7) / 8 == stream.size()) found = block;
      break;
    }
    block.startBit = bit;
  }
  inflateEnd(&z);
  return found;
}

// zlib's stream for one piece, its window primed with the data before it; a piece before the last ends in a sync
// flush. zlib's short blocks (new codes every 16k symbols at memory level 8) and the filtered strategy suit rows
// of a few colours where libdeflate's block split does not.
Bytes zlibPiece(ByteView data, std::size_t offset, std::size_t length, bool last) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK) throw std::bad_alloc();
  const std::size_t primed = std::min(offset, kWindowBytes);
  if (primed > 0) deflateSetDictionary(&z, data.data() + offset - primed, static_cast<uInt>(primed));
  Bytes out(deflateBound(&z, length) + 16);
  z.next_in = const_cast<Bytef*>(data.data() + offset);
  z.avail_in = static_cast<uInt>(length);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  const bool done = last ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0 && z.avail_out > 0;
  out.resize(z.total_out);
  deflateEnd(&z);
  if (!done) throw std::bad_alloc();  // the bound leaves room, so only memory can fail
  return out;
}

}  // namespace

std::optional<Bytes> deflatePiece(ByteView piece, int level, bool last) {
  std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> c(
      libdeflate_alloc_compressor(level), libdeflate_free_compressor);
  if (!c) throw std::bad_alloc();
  Bytes out(libdeflate_deflate_compress_bound(c.get(), piece.size()) + 1 + sizeof kEmptyStoredBlock);
  const std::size_t n = libdeflate_deflate_compress(c.get(), piece.data(), piece.size(), out.data(), out.size());
  if (n == 0) return std::nullopt;
  out.resize(n);
  if (last) return out;
  const auto block = findFinalBlock(out, piece.size());
  if (!block) return std::nullopt;
  out[block->startBit / 8] &= static_cast<std::uint8_t>(~(1u << (block->startBit % 8)));  // BFINAL off
  // The empty stored block's three header bits are zeros right after the last block, then the byte boundary.
  const std::size_t headerEnd = block->endBit + 3;
  out.resize((headerEnd + 7) / 8, 0);
  if (block->endBit % 8 != 0) out[block->endBit / 8] &= static_cast<std::uint8_t>((1u << (block->endBit % 8)) - 1);
  out.insert(out.end(), std::begin(kEmptyStoredBlock), std::end(kEmptyStoredBlock));
  return out;
}

Bytes deflateInPieces(ByteView data, const DeflatePieces& options) {
  const std::size_t pieceBytes = std::max<std::size_t>(options.pieceBytes, 1);
  const std::size_t count = std::max<std::size_t>(1, (data.size() + pieceBytes / 2) / pieceBytes);
  const std::size_t each = (data.size() + count - 1) / count;
  auto bounds = [&](std::size_t i) {
    const std::size_t offset = std::min(i * each, data.size());
    return std::pair{offset, std::min(each, data.size() - offset)};
  };
  std::vector<std::optional<Bytes>> strong(count);
  std::vector<std::optional<Bytes>> primed(count);
  // The slower candidates first, so they start before the pool's threads are taken.
  WorkPool::shared().parallelFor(options.primedZlib ? 2 * count : count, [&](std::size_t task) {
    const std::size_t i = task % count;
    const auto [offset, length] = bounds(i);
    const bool last = i + 1 == count;
    if (task < count)
      strong[i] = deflatePiece(data.subspan(offset, length), options.level, last);
    else
      primed[i] = zlibPiece(data, offset, length, last);
  });

  Bytes out{0x78, 0xDA};
  for (std::size_t i = 0; i < count; ++i) {
    // Without the primed one, zlib stands in only for a piece libdeflate could not close.
    if (!strong[i] && !primed[i]) {
      const auto [offset, length] = bounds(i);
      primed[i] = zlibPiece(data, offset, length, i + 1 == count);
    }
    const Bytes& piece = strong[i] && (!primed[i] || strong[i]->size() <= primed[i]->size()) ? *strong[i] : *primed[i];
    out.insert(out.end(), piece.begin(), piece.end());
  }
  appendBE32(out, libdeflate_adler32(1, data.data(), data.size()));
  return out;
}

}  // namespace pictavo::imagelib
