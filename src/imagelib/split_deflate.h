#pragma once

#include "imagelib/library_error.h"

#include <cstddef>

namespace pictavo::imagelib {

// Pieces of about this many bytes: small enough to spread a 1x capture's rows over a few threads, large enough
// that a piece's fresh start (no window to match against) costs little.
inline constexpr std::size_t kDeflatePieceBytes = 192 * 1024;

// A zlib stream of `data` made piece by piece on the work pool. Each piece is deflated twice, by libdeflate's
// strongest level on its own and by zlib primed with the 32 kB before it, and the smaller one is kept: the first
// wins on most rows, the second where many small blocks beat libdeflate's block split. The bytes depend on the
// data and `pieceBytes` only, never on the number of threads.
Bytes deflateInPieces(ByteView data, std::size_t pieceBytes = kDeflatePieceBytes);

}  // namespace pictavo::imagelib
