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

/* A progressive encode in parts: the coefficients are computed once, in stripes of rows that may be
 * transformed at once (il_jpeg_parts_transform, every stripe before any part), then each part writes a whole
 * file holding some of the standard progression's scans, with the few extra scans the format's rules ask for,
 * from those read-only coefficients; il_jpeg_part_write may run for different parts at once.
 * The scans whose role is their index in the standard progression, put in that order behind one part's
 * header, are the single encode's file. `options` must ask for progressive; *parts stays NULL, with 0
 * returned, when the progression does not split. */
typedef struct il_jpeg_parts il_jpeg_parts;

int il_jpeg_parts_begin(const uint8_t* pixels, uint32_t width, uint32_t height, int channels,
                        const il_jpeg_encode_options* options, int wanted, il_jpeg_parts** parts,
                        il_jpeg_error_info* error);
int il_jpeg_parts_stripes(const il_jpeg_parts* parts);
int il_jpeg_parts_transform(const il_jpeg_parts* parts, int stripe, il_jpeg_error_info* error);
int il_jpeg_parts_count(const il_jpeg_parts* parts);
int il_jpeg_parts_standard_scans(const il_jpeg_parts* parts);
int il_jpeg_part_scans(const il_jpeg_parts* parts, int part);
/* The scan's index in the standard progression, or -1 for a scan written only to satisfy the rules. */
int il_jpeg_part_role(const il_jpeg_parts* parts, int part, int scan);
int il_jpeg_part_write(const il_jpeg_parts* parts, int part, uint8_t** output, size_t* output_length,
                       il_jpeg_error_info* error);
void il_jpeg_parts_end(il_jpeg_parts* parts);

#ifdef __cplusplus
}
#endif

#endif
