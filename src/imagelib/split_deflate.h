#pragma once

#include "imagelib/library_error.h"

#include <cstddef>
#include <optional>

namespace pictavo::imagelib {

// Pieces of about this many bytes: small enough to spread a 1x capture's rows over a few threads, large enough
// that a piece's fresh start (no window to match against) costs little.
inline constexpr std::size_t kDeflatePieceBytes = 192 * 1024;

struct DeflatePieces {
  std::size_t pieceBytes = kDeflatePieceBytes;
  int level = 12;           // libdeflate's
  bool primedZlib = true;   // each piece also by zlib, the smaller kept
};

// libdeflate's raw deflate of one piece of a longer stream. A piece before the last ends on a byte boundary
// without closing the stream (its last block reopened, then an empty stored block), so the next piece may follow
// it; nothing when libdeflate cannot make it.
std::optional<Bytes> deflatePiece(ByteView piece, int level, bool last);

// A zlib stream of `data` made piece by piece on the work pool. Each piece is deflated by libdeflate on its own
// and, with `primedZlib`, by zlib primed with the 32 kB before it, and the smaller one is kept: the first wins on
// most rows, the second where many small blocks beat libdeflate's block split. The bytes depend on the data and
// the options only, never on the number of threads.
Bytes deflateInPieces(ByteView data, const DeflatePieces& options = {});

}  // namespace pictavo::imagelib
