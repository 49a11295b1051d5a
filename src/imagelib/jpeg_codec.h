/* libjpeg work in C: the codec's fatal errors come back by longjmp, which must land in a frame that holds no
 * C++ objects. Each function returns 0 on success; on failure `error` holds the codec's message code and text,
 * and nothing it allocated is left behind. */
#ifndef PICTAVO_IMAGELIB_JPEG_CODEC_H
#define PICTAVO_IMAGELIB_JPEG_CODEC_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct il_jpeg_error_info {
  int msg_code;    /* the codec's message code; -1 for failures outside the codec */
  int out_of_memory;
  char text[200];
} il_jpeg_error_info;

typedef struct il_jpeg_recompress_options {
  int lossless;       /* coefficient copy instead of decode and re-encode */
  int progressive;
  int quality;
  int chroma;         /* 0 4:4:4, 1 4:2:2, 2 4:2:0, 3 4:1:1, 4 the library default */
  int keep_icc;
  int keep_metadata;
  size_t limit;       /* refuses pictures whose decoded samples would exceed this many bytes */
} il_jpeg_recompress_options;

/* Output buffers are malloc'd; release them with free(). */
int il_jpeg_recompress(const uint8_t* input, size_t length, const il_jpeg_recompress_options* options,
                       uint8_t** output, size_t* output_length, il_jpeg_error_info* error);

/* Decodes to grey (1 channel) or RGB (3 channels); CMYK and YCCK become RGB. Refuses pictures whose decoded
 * size would exceed `limit` bytes. */
int il_jpeg_decode(const uint8_t* input, size_t length, size_t limit, uint8_t** pixels, uint32_t* width,
                   uint32_t* height, int* channels, il_jpeg_error_info* error);

typedef struct il_jpeg_encode_options {
  int quality;
  int baseline;      /* quantisation tables limited to 8 bits, default Huffman tables, one scan */
  int progressive;   /* the rest as the re-encode of il_jpeg_recompress: accurate DCT, optimised tables */
  int chroma;        /* as in il_jpeg_recompress_options */
} il_jpeg_encode_options;

/* Encodes grey or RGB rows. */
int il_jpeg_encode(const uint8_t* pixels, uint32_t width, uint32_t height, int channels,
                   const il_jpeg_encode_options* options, uint8_t** output, size_t* output_length,
                   il_jpeg_error_info* error);

#ifdef __cplusplus
}
#endif

#endif
