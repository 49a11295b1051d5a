#pragma once

#include "imagelib/image.h"
#include "imagelib/jpeg_codec.h"
#include "imagelib/library_error.h"

#include <expected>
#include <optional>
#include <vector>

namespace pictavo::imagelib {

// A file as libjpeg writes it: everything before the first table or scan, then each scan with the Huffman
// tables written just before it.
struct JpegScans {
  ByteView header;
  std::vector<ByteView> scans;
};
std::optional<JpegScans> splitJpegScans(ByteView jpeg);

// How many parts a progressive encode of this picture is worth on the cores this thread may use; 1 for one.
int jpegPartsFor(const Image& image);

// The single progressive encode's bytes, its scans written by `parts` compressors at once over coefficients
// computed once. Empty when the progression does not split.
std::expected<std::optional<Bytes>, il_jpeg_error_info> encodeJpegInParts(const Image& image,
                                                                          const il_jpeg_encode_options& options,
                                                                          int parts);

}  // namespace pictavo::imagelib
