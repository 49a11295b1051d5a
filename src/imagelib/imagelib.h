/* The image compression library's C interface: recompress JPEG, PNG and WebP bytes in memory and convert
 * image files between formats. Every outcome comes back as a CompressionResult; nothing else crosses this
 * interface. Output bytes and messages belong to the caller afterwards and go back through
 * c_free_byte_array and c_free_string. */
#ifndef PICTAVO_IMAGELIB_H
#define PICTAVO_IMAGELIB_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Booleans are one byte holding 0 or 1. The gap fields are padding made explicit: write them as zero. */
typedef struct CompressionParameters {
  uint8_t keep_metadata;          /* 0 */
  uint8_t gap_1[3];
  uint32_t jpeg_quality;          /* 4 */
  uint32_t chroma_subsampling;    /* 8: 444, 422, 420, 411; anything else keeps the encoder's default */
  uint8_t jpeg_progressive;       /* 12 */
  uint8_t jpeg_lossless;          /* 13 */
  uint8_t keep_icc_profile;       /* 14 */
  uint8_t gap_15;
  uint32_t png_quality;           /* 16 */
  uint8_t png_preset;             /* 20: 0 to 6, larger acts as 6 */
  uint8_t gap_21[3];
  uint8_t png_exhaustive_deflate; /* 24 */
  uint8_t png_lossless;           /* 25 */
  uint8_t gap_26[2];
  uint32_t reserved_28;           /* 28 */
  uint32_t webp_quality;          /* 32 */
  uint8_t webp_lossless;          /* 36 */
  uint8_t gap_37[3];
  uint32_t reserved_40;           /* 40 */
  uint32_t reserved_44;           /* 44 */
  uint32_t target_width;          /* 48 */
  uint32_t target_height;         /* 52 */
  uint8_t keep_orientation;       /* 56 */
  uint8_t gap_57[3];
} CompressionParameters;

typedef struct ByteArray {
  uint8_t* data; /* malloc'd by the library; null when there is no output */
  size_t len;
} ByteArray;

typedef struct CompressionResult {
  uint8_t success; /* 0 */
  uint8_t gap_1[3];
  uint32_t error_code; /* 4 */
  char* message;       /* 8: never null unless even the message could not be allocated */
} CompressionResult;

/* Target formats of c_convert. */
enum { IMAGELIB_JPEG = 0, IMAGELIB_PNG = 1, IMAGELIB_GIF = 2, IMAGELIB_WEBP = 3, IMAGELIB_TIFF = 4,
       IMAGELIB_OTHER = 5 };

CompressionResult c_compress_in_memory(const uint8_t* input, size_t input_len, ByteArray* output,
                                       CompressionParameters parameters);
CompressionResult c_convert(const char* input_path, const char* output_path, uint32_t target_format,
                            CompressionParameters parameters);
void c_free_byte_array(ByteArray array);
void c_free_string(char* message);

#ifdef __cplusplus
}
#define IMAGELIB_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define IMAGELIB_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif

/* The records are an ABI: their layout must never drift. */
IMAGELIB_STATIC_ASSERT(sizeof(CompressionParameters) == 60, "CompressionParameters is 60 bytes");
IMAGELIB_STATIC_ASSERT(offsetof(CompressionParameters, keep_metadata) == 0, "keep_metadata");
IMAGELIB_STATIC_ASSERT(offsetof(CompressionParameters, jpeg_quality) == 4, "jpeg_quality");
IMAGELIB_STATIC_ASSERT(offsetof(CompressionParameters, chroma_subsampling) == 8, "chroma_subsampling");
IMAGELIB_STATIC_ASSERT(offsetof(CompressionParameters, jpeg_progressive) == 12, "jpeg_progressive");
IMAGELIB_STATIC_ASSERT(offsetof(CompressionParameters, jpeg_lossless) == 13, "jpeg_lossless");
IMAGELIB_STATIC_ASSERT(offsetof(CompressionParameters, keep_icc_profile) == 14, "keep_icc_profile");
IMAGELIB_STATIC_ASSERT(offsetof(CompressionParameters, png_quality) == 16, "png_quality");
IMAGELIB_STATIC_ASSERT(offsetof(CompressionParameters, png_preset) == 20, "png_preset");
IMAGELIB_STATIC_ASSERT(offsetof(CompressionParameters, png_exhaustive_deflate) == 24, "png_exhaustive_deflate");
IMAGELIB_STATIC_ASSERT(offsetof(CompressionParameters, png_lossless) == 25, "png_lossless");
IMAGELIB_STATIC_ASSERT(offsetof(CompressionParameters, reserved_28) == 28, "reserved_28");
IMAGELIB_STATIC_ASSERT(offsetof(CompressionParameters, webp_quality) == 32, "webp_quality");
IMAGELIB_STATIC_ASSERT(offsetof(CompressionParameters, webp_lossless) == 36, "webp_lossless");
IMAGELIB_STATIC_ASSERT(offsetof(CompressionParameters, reserved_40) == 40, "reserved_40");
IMAGELIB_STATIC_ASSERT(offsetof(CompressionParameters, reserved_44) == 44, "reserved_44");
IMAGELIB_STATIC_ASSERT(offsetof(CompressionParameters, target_width) == 48, "target_width");
IMAGELIB_STATIC_ASSERT(offsetof(CompressionParameters, target_height) == 52, "target_height");
IMAGELIB_STATIC_ASSERT(offsetof(CompressionParameters, keep_orientation) == 56, "keep_orientation");
IMAGELIB_STATIC_ASSERT(sizeof(ByteArray) == 16, "ByteArray is 16 bytes");
IMAGELIB_STATIC_ASSERT(offsetof(ByteArray, data) == 0 && sizeof(((ByteArray*)0)->data) == 8, "data");
IMAGELIB_STATIC_ASSERT(offsetof(ByteArray, len) == 8 && sizeof(((ByteArray*)0)->len) == 8, "len");
IMAGELIB_STATIC_ASSERT(sizeof(CompressionResult) == 16, "CompressionResult is 16 bytes");
IMAGELIB_STATIC_ASSERT(offsetof(CompressionResult, success) == 0, "success");
IMAGELIB_STATIC_ASSERT(offsetof(CompressionResult, error_code) == 4, "error_code");
IMAGELIB_STATIC_ASSERT(offsetof(CompressionResult, message) == 8, "message");

#endif
