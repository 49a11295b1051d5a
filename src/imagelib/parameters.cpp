#include "imagelib/parameters.h"

namespace pictavo::imagelib {

Parameters normalize_parameters(const CompressionParameters& raw) {
  Parameters p;
  p.keepMetadata = raw.keep_metadata;
  p.jpegQuality = raw.jpeg_quality;
  switch (raw.chroma_subsampling) {
    case 444: p.chroma = ChromaSubsampling::s444; break;
    case 422: p.chroma = ChromaSubsampling::s422; break;
    case 420: p.chroma = ChromaSubsampling::s420; break;
    case 411: p.chroma = ChromaSubsampling::s411; break;
    default: p.chroma = ChromaSubsampling::encoderDefault; break;
  }
  p.jpegProgressive = raw.jpeg_progressive;
  p.jpegLossless = raw.jpeg_lossless;
  p.keepIccProfile = raw.keep_icc_profile;
  p.pngQuality = raw.png_quality;
  p.pngPreset = raw.png_preset;
  p.pngExhaustiveDeflate = raw.png_exhaustive_deflate;
  p.pngLossless = raw.png_lossless;
  p.webpQuality = raw.webp_quality;
  p.webpLossless = raw.webp_lossless;
  p.targetWidth = raw.target_width;
  p.targetHeight = raw.target_height;
  p.keepOrientation = raw.keep_orientation;
  return p;
}

}  // namespace pictavo::imagelib
