#include "imagelib/jpeg_codec.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>
#include <jerror.h>

/* State that must survive a longjmp lives here, not in automatic variables of the function that calls
 * setjmp. */
typedef struct il_jpeg_fatal {
  struct jpeg_error_mgr manager;
  jmp_buf jump;
} il_jpeg_fatal;

static void il_jpeg_error_exit(j_common_ptr cinfo) {
  il_jpeg_fatal* fatal = (il_jpeg_fatal*)cinfo->err;
  longjmp(fatal->jump, 1);
}

/* Warnings and traces are not reported: a slightly damaged stream is recompressed as the codec fills it. */
static void il_jpeg_output_message(j_common_ptr cinfo) { (void)cinfo; }

static void il_jpeg_install(il_jpeg_fatal* fatal) {
  jpeg_std_error(&fatal->manager);
  fatal->manager.error_exit = il_jpeg_error_exit;
  fatal->manager.output_message = il_jpeg_output_message;
}

static void il_jpeg_record(il_jpeg_error_info* error, j_common_ptr cinfo) {
  error->msg_code = cinfo->err->msg_code;
  error->out_of_memory = cinfo->err->msg_code == JERR_OUT_OF_MEMORY;
  cinfo->err->format_message(cinfo, error->text);
}

static void il_jpeg_fail(il_jpeg_error_info* error, const char* text, int out_of_memory) {
  error->msg_code = -1;
  error->out_of_memory = out_of_memory;
  snprintf(error->text, sizeof error->text, "%s", text);
}

typedef struct il_jpeg_recompress_state {
  struct jpeg_decompress_struct src;
  struct jpeg_compress_struct dst;
  il_jpeg_fatal src_error;
  il_jpeg_fatal dst_error;
  int src_created;
  int dst_created;
  unsigned char* out;
  unsigned long out_size;
  JSAMPLE* rows;
} il_jpeg_recompress_state;

static void il_jpeg_save_markers(j_decompress_ptr src, int keep_icc, int keep_metadata) {
  if (keep_metadata) {
    jpeg_save_markers(src, JPEG_COM, 0xFFFF);
    for (int m = 0; m < 16; ++m) jpeg_save_markers(src, JPEG_APP0 + m, 0xFFFF);
  } else if (keep_icc) {
    jpeg_save_markers(src, JPEG_APP0 + 2, 0xFFFF);
  }
}

static void il_jpeg_copy_markers(il_jpeg_recompress_state* s, const il_jpeg_recompress_options* o) {
  if (!o->keep_icc && !o->keep_metadata) return;
  for (jpeg_saved_marker_ptr m = s->src.marker_list; m; m = m->next)
    jpeg_write_marker(&s->dst, m->marker, m->data, m->data_length);
}

static void il_jpeg_set_sampling(j_compress_ptr dst, int chroma) {
  static const int luma[4][2] = {{1, 1}, {2, 1}, {2, 2}, {4, 1}};
  if (chroma < 0 || chroma > 3 || dst->input_components != 3) return;
  dst->comp_info[0].h_samp_factor = luma[chroma][0];
  dst->comp_info[0].v_samp_factor = luma[chroma][1];
  for (int c = 1; c < 3; ++c) {
    dst->comp_info[c].h_samp_factor = 1;
    dst->comp_info[c].v_samp_factor = 1;
  }
}

/* Runs with every piece of state in `s`; returns 0, or 1 after a codec error, 2 for other failures. */
static int il_jpeg_recompress_run(il_jpeg_recompress_state* s, const uint8_t* input, size_t length,
                                  const il_jpeg_recompress_options* o, il_jpeg_error_info* error) {
  il_jpeg_install(&s->src_error);
  il_jpeg_install(&s->dst_error);
  s->src.err = &s->src_error.manager;
  s->dst.err = &s->dst_error.manager;
  if (setjmp(s->src_error.jump)) {
    il_jpeg_record(error, (j_common_ptr)&s->src);
    return 1;
  }
  if (setjmp(s->dst_error.jump)) {
    il_jpeg_record(error, (j_common_ptr)&s->dst);
    return 1;
  }
  jpeg_create_decompress(&s->src);
  s->src_created = 1;
  jpeg_create_compress(&s->dst);
  s->dst_created = 1;
  jpeg_mem_src(&s->src, input, (unsigned long)length);
  il_jpeg_save_markers(&s->src, o->keep_icc, o->keep_metadata);
  jpeg_read_header(&s->src, TRUE);
  /* The header's size alone would have the decoder allocate for it: refused first. Coefficients take two
   * bytes a sample. */
  const double samples = (double)s->src.image_width * s->src.image_height * s->src.num_components;
  if (samples * (o->lossless ? 2 : 1) > (double)o->limit) {
    il_jpeg_fail(error, "The image is too large to decode: it needs more than the 536870912-byte limit", 0);
    return 2;
  }

  if (o->lossless) {
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&s->src);
    jpeg_copy_critical_parameters(&s->src, &s->dst);
    s->dst.optimize_coding = TRUE;
    jpeg_mem_dest(&s->dst, &s->out, &s->out_size);
    if (o->progressive) jpeg_simple_progression(&s->dst);
    else s->dst.scan_info = NULL;
    jpeg_write_coefficients(&s->dst, coefficients);
    il_jpeg_copy_markers(s, o);
    jpeg_finish_compress(&s->dst);
    jpeg_finish_decompress(&s->src);
    return 0;
  }

  if (s->src.jpeg_color_space == JCS_UNKNOWN && s->src.num_components != 3) {
    il_jpeg_fail(error, "Cannot re-encode a JPEG of unknown colour space", 0);
    return 2;
  }
  s->src.out_color_space = s->src.jpeg_color_space;
  jpeg_start_decompress(&s->src);
  const size_t row_bytes = (size_t)s->src.output_width * (size_t)s->src.output_components;
  if (s->src.output_height != 0 && row_bytes > SIZE_MAX / s->src.output_height) {
    il_jpeg_fail(error, "Memory allocation failed", 1);
    return 2;
  }
  s->rows = (JSAMPLE*)calloc((size_t)s->src.output_height, row_bytes ? row_bytes : 1);
  if (!s->rows) {
    il_jpeg_fail(error, "Memory allocation failed", 1);
    return 2;
  }
  while (s->src.output_scanline < s->src.output_height) {
    JSAMPROW row = s->rows + (size_t)s->src.output_scanline * row_bytes;
    jpeg_read_scanlines(&s->src, &row, 1);
  }
  jpeg_mem_dest(&s->dst, &s->out, &s->out_size);
  s->dst.image_width = s->src.image_width;
  s->dst.image_height = s->src.image_height;
  s->dst.in_color_space = s->src.jpeg_color_space;
  s->dst.input_components =
      (s->src.jpeg_color_space == JCS_CMYK || s->src.jpeg_color_space == JCS_YCCK) ? 4
      : s->src.jpeg_color_space == JCS_GRAYSCALE                                    ? 1
                                                                                    : 3;
  jpeg_set_defaults(&s->dst);
  il_jpeg_set_sampling(&s->dst, o->chroma);
  s->dst.dct_method = JDCT_ISLOW;
  s->dst.optimize_coding = TRUE;
  jpeg_set_quality(&s->dst, o->quality, FALSE);
  /* The encoder has no trellis quantisation; progressive scans are what keeps its output small. */
  if (o->progressive) jpeg_simple_progression(&s->dst);
  else s->dst.scan_info = NULL;
  jpeg_start_compress(&s->dst, TRUE);
  il_jpeg_copy_markers(s, o);
  const size_t stride = (size_t)s->dst.input_components * s->dst.image_width;
  while (s->dst.next_scanline < s->dst.image_height) {
    JSAMPROW row = s->rows + (size_t)s->dst.next_scanline * stride;
    jpeg_write_scanlines(&s->dst, &row, 1);
  }
  jpeg_finish_decompress(&s->src);
  jpeg_finish_compress(&s->dst);
  return 0;
}

int il_jpeg_recompress(const uint8_t* input, size_t length, const il_jpeg_recompress_options* options,
                       uint8_t** output, size_t* output_length, il_jpeg_error_info* error) {
  il_jpeg_recompress_state* s = (il_jpeg_recompress_state*)calloc(1, sizeof *s);
  if (!s) {
    il_jpeg_fail(error, "Memory allocation failed", 1);
    return 2;
  }
  int rc = il_jpeg_recompress_run(s, input, length, options, error);
  if (s->src_created) jpeg_destroy_decompress(&s->src);
  if (s->dst_created) jpeg_destroy_compress(&s->dst);
  free(s->rows);
  if (rc == 0) {
    *output = s->out;
    *output_length = s->out_size;
  } else {
    free(s->out);
  }
  free(s);
  return rc;
}

typedef struct il_jpeg_decode_state {
  struct jpeg_decompress_struct src;
  il_jpeg_fatal error;
  int created;
  JSAMPLE* pixels;
  JSAMPLE* cmyk_row;
} il_jpeg_decode_state;

static int il_jpeg_decode_run(il_jpeg_decode_state* s, const uint8_t* input, size_t length, size_t limit,
                              uint32_t* width, uint32_t* height, int* channels, il_jpeg_error_info* error) {
  il_jpeg_install(&s->error);
  s->src.err = &s->error.manager;
  if (setjmp(s->error.jump)) {
    il_jpeg_record(error, (j_common_ptr)&s->src);
    return 1;
  }
  jpeg_create_decompress(&s->src);
  s->created = 1;
  jpeg_mem_src(&s->src, input, (unsigned long)length);
  jpeg_read_header(&s->src, TRUE);
  const int cmyk = s->src.jpeg_color_space == JCS_CMYK || s->src.jpeg_color_space == JCS_YCCK;
  const int grey = s->src.jpeg_color_space == JCS_GRAYSCALE;
  s->src.out_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_RGB;
  const int out_channels = grey ? 1 : 3;
  const double needed = (double)s->src.image_width * s->src.image_height * out_channels;
  if (needed > (double)limit) {
    il_jpeg_fail(error, "The image is too large to decode: it needs more than the 536870912-byte limit", 0);
    return 2;
  }
  jpeg_start_decompress(&s->src);
  const size_t stride = (size_t)s->src.output_width * out_channels;
  s->pixels = (JSAMPLE*)malloc(stride * s->src.output_height + 1);
  if (cmyk) s->cmyk_row = (JSAMPLE*)malloc((size_t)s->src.output_width * 4 + 1);
  if (!s->pixels || (cmyk && !s->cmyk_row)) {
    il_jpeg_fail(error, "Memory allocation failed", 1);
    return 2;
  }
  while (s->src.output_scanline < s->src.output_height) {
    JSAMPROW target = s->pixels + (size_t)s->src.output_scanline * stride;
    if (!cmyk) {
      jpeg_read_scanlines(&s->src, &target, 1);
      continue;
    }
    JSAMPROW row = s->cmyk_row;
    jpeg_read_scanlines(&s->src, &row, 1);
    /* Adobe writes CMYK inverted: each value is already 255 minus the ink. */
    for (size_t x = 0; x < s->src.output_width; ++x) {
      const unsigned k = row[x * 4 + 3];
      for (int c = 0; c < 3; ++c) target[x * 3 + c] = (JSAMPLE)((row[x * 4 + c] * k + 127) / 255);
    }
  }
  jpeg_finish_decompress(&s->src);
  *width = s->src.output_width;
  *height = s->src.output_height;
  *channels = out_channels;
  return 0;
}

int il_jpeg_decode(const uint8_t* input, size_t length, size_t limit, uint8_t** pixels, uint32_t* width,
                   uint32_t* height, int* channels, il_jpeg_error_info* error) {
  il_jpeg_decode_state* s = (il_jpeg_decode_state*)calloc(1, sizeof *s);
  if (!s) {
    il_jpeg_fail(error, "Memory allocation failed", 1);
    return 2;
  }
  int rc = il_jpeg_decode_run(s, input, length, limit, width, height, channels, error);
  if (s->created) jpeg_destroy_decompress(&s->src);
  free(s->cmyk_row);
  if (rc == 0) *pixels = s->pixels;
  else free(s->pixels);
  free(s);
  return rc;
}

static void il_jpeg_configure(j_compress_ptr dst, uint32_t width, uint32_t height, int channels,
                              const il_jpeg_encode_options* o) {
  dst->image_width = width;
  dst->image_height = height;
  dst->input_components = channels;
  dst->in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(dst);
  if (o->baseline) {
    jpeg_set_quality(dst, o->quality, TRUE);
  } else {
    il_jpeg_set_sampling(dst, o->chroma);
    dst->dct_method = JDCT_ISLOW;
    dst->optimize_coding = TRUE;
    jpeg_set_quality(dst, o->quality, FALSE);
    if (o->progressive) jpeg_simple_progression(dst);
  }
}

typedef struct il_jpeg_encode_state {
  struct jpeg_compress_struct dst;
  il_jpeg_fatal error;
  int created;
  unsigned char* out;
  unsigned long out_size;
} il_jpeg_encode_state;

static int il_jpeg_encode_run(il_jpeg_encode_state* s, const uint8_t* pixels, uint32_t width, uint32_t height,
                              int channels, const il_jpeg_encode_options* o, il_jpeg_error_info* error) {
  il_jpeg_install(&s->error);
  s->dst.err = &s->error.manager;
  if (setjmp(s->error.jump)) {
    il_jpeg_record(error, (j_common_ptr)&s->dst);
    return 1;
  }
  jpeg_create_compress(&s->dst);
  s->created = 1;
  jpeg_mem_dest(&s->dst, &s->out, &s->out_size);
  il_jpeg_configure(&s->dst, width, height, channels, o);
  jpeg_start_compress(&s->dst, TRUE);
  const size_t stride = (size_t)width * channels;
  while (s->dst.next_scanline < height) {
    JSAMPROW row = (JSAMPROW)(pixels + (size_t)s->dst.next_scanline * stride);
    jpeg_write_scanlines(&s->dst, &row, 1);
  }
  jpeg_finish_compress(&s->dst);
  return 0;
}

int il_jpeg_encode(const uint8_t* pixels, uint32_t width, uint32_t height, int channels,
                   const il_jpeg_encode_options* options, uint8_t** output, size_t* output_length,
                   il_jpeg_error_info* error) {
  il_jpeg_encode_state* s = (il_jpeg_encode_state*)calloc(1, sizeof *s);
  if (!s) {
    il_jpeg_fail(error, "Memory allocation failed", 1);
    return 2;
  }
  int rc = il_jpeg_encode_run(s, pixels, width, height, channels, options, error);
  if (s->created) jpeg_destroy_compress(&s->dst);
  if (rc == 0) {
    *output = s->out;
    *output_length = s->out_size;
  } else {
    free(s->out);
  }
  free(s);
  return rc;
}

#define IL_JPEG_MAX_PARTS 3
#define IL_JPEG_MAX_PART_SCANS 12

typedef struct il_jpeg_part {
  jpeg_scan_info scans[IL_JPEG_MAX_PART_SCANS];
  int roles[IL_JPEG_MAX_PART_SCANS];
  int count;
} il_jpeg_part;

typedef jvirt_barray_ptr (*il_jpeg_request_barray)(j_common_ptr, int, boolean, JDIMENSION, JDIMENSION, JDIMENSION);

typedef JBLOCKARRAY (*il_jpeg_access_barray)(j_common_ptr, jvirt_barray_ptr, JDIMENSION, JDIMENSION, boolean);

struct il_jpeg_parts {
  struct jpeg_compress_struct picture; /* owns the coefficient arrays; its own passes never run */
  il_jpeg_fatal error;
  int created;
  unsigned char* header;
  unsigned long header_size;
  il_jpeg_request_barray request;
  jvirt_barray_ptr arrays[MAX_COMPONENTS];
  JDIMENSION array_rows[MAX_COMPONENTS];
  JBLOCKROW* rows[MAX_COMPONENTS]; /* each array's block rows, fetched once for the stripes to fill */
  int array_count;
  int iMCU_rows;
  int stripes;
  const uint8_t* pixels;
  il_jpeg_encode_options options;
  uint32_t width, height;
  int channels;
  int standard_scans;
  il_jpeg_part parts[IL_JPEG_MAX_PARTS];
  int part_count;
  JBLOCKROW zero_rows[MAX_SAMP_FACTOR]; /* all the one row of zero blocks, as wide as any component's */
};

/* The coefficient controller asks for one whole-picture array a component; they are kept for the parts. */
static jvirt_barray_ptr il_jpeg_keep_array(j_common_ptr cinfo, int pool, boolean pre_zero, JDIMENSION width,
                                           JDIMENSION height, JDIMENSION max_access) {
  il_jpeg_parts* p = (il_jpeg_parts*)cinfo->client_data;
  jvirt_barray_ptr array = p->request(cinfo, pool, pre_zero, width, height, max_access);
  if (p->array_count < MAX_COMPONENTS) {
    p->arrays[p->array_count] = array;
    p->array_rows[p->array_count] = height;
  }
  p->array_count++;
  return array;
}

static int il_jpeg_luma_ac(const jpeg_scan_info* s) {
  return s->comps_in_scan == 1 && s->component_index[0] == 0 && s->Ss > 0;
}

static void il_jpeg_add_scan(il_jpeg_part* part, jpeg_scan_info scan, int role) {
  part->scans[part->count] = scan;
  part->roles[part->count] = role;
  part->count++;
}

/* The luma's two refinement scans cost the most; each part that writes one without the luma's first scans
 * writes the one first scan libjpeg's rules ask for before it (the same coefficients at the refinement's
 * starting bit), and every part begins with the DC scan the rules ask for. A refinement is coded from the
 * coefficients alone, so these filler scans, whose bytes are dropped, are given zero blocks to code. With two parts, the chroma and the
 * DC refinement go with the last refinement. Returns 0 when the script is not of that shape. */
static int il_jpeg_plan(il_jpeg_parts* p, const jpeg_scan_info* script, int n, int wanted) {
  int refinements[2], found = 0;
  if (n < 2 || n > IL_JPEG_MAX_PART_SCANS - 1 || script[0].Ss != 0 || script[0].Ah != 0) return 0;
  for (int i = 1; i < n; ++i) {
    if (!il_jpeg_luma_ac(&script[i]) || script[i].Ah == 0) continue;
    if (found == 2) return 0;
    refinements[found++] = i;
  }
  if (found != 2) return 0;
  const int count = wanted >= 3 ? 3 : 2;
  for (int k = 0; k < count; ++k) il_jpeg_add_scan(&p->parts[k], script[0], k == 0 ? 0 : -1);
  for (int i = 1; i < n; ++i) {
    int k = 0;
    if (i == refinements[1]) k = count - 1;
    else if (i == refinements[0]) k = count == 3 ? 1 : 0;
    else if (count == 2 && !il_jpeg_luma_ac(&script[i])) k = 1;
    if (k != 0 && il_jpeg_luma_ac(&script[i])) {
      jpeg_scan_info first = script[i];
      first.Al = first.Ah;
      first.Ah = 0;
      il_jpeg_add_scan(&p->parts[k], first, -1);
    }
    il_jpeg_add_scan(&p->parts[k], script[i], i);
  }
  p->standard_scans = n;
  p->part_count = count;
  return count;
}

static int il_jpeg_parts_run(il_jpeg_parts* p, int wanted, il_jpeg_error_info* error) {
  il_jpeg_install(&p->error);
  p->picture.err = &p->error.manager;
  if (setjmp(p->error.jump)) {
    il_jpeg_record(error, (j_common_ptr)&p->picture);
    return 1;
  }
  jpeg_create_compress(&p->picture);
  p->created = 1;
  p->picture.client_data = p;
  p->request = p->picture.mem->request_virt_barray;
  p->picture.mem->request_virt_barray = il_jpeg_keep_array;
  jpeg_mem_dest(&p->picture, &p->header, &p->header_size);
  il_jpeg_configure(&p->picture, p->width, p->height, p->channels, &p->options);
  if (!il_jpeg_plan(p, p->picture.scan_info, p->picture.num_scans, wanted)) return 0;
  jpeg_start_compress(&p->picture, TRUE);
  if (p->array_count != p->picture.num_components) {
    il_jpeg_fail(error, "The encoder kept its coefficients in an unexpected form", 0);
    return 2;
  }
  JDIMENSION widest = 0;
  for (int ci = 0; ci < p->array_count; ++ci) {
    const jpeg_component_info* c = &p->picture.comp_info[ci];
    const JDIMENSION blocks = (c->width_in_blocks + c->h_samp_factor - 1) / c->h_samp_factor * c->h_samp_factor;
    if (blocks > widest) widest = blocks;
    p->rows[ci] = (JBLOCKROW*)malloc(sizeof(JBLOCKROW) * p->array_rows[ci]);
    if (!p->rows[ci]) {
      il_jpeg_fail(error, "Memory allocation failed", 1);
      return 2;
    }
    /* In order, one row at a time: the arrays allow a writer no more rows at once and no gaps. */
    for (JDIMENSION r = 0; r < p->array_rows[ci]; ++r)
      p->rows[ci][r] = p->picture.mem->access_virt_barray((j_common_ptr)&p->picture, p->arrays[ci], r, 1, TRUE)[0];
  }
  JBLOCKROW zeros = (JBLOCKROW)calloc(widest, sizeof(JBLOCK));
  if (!zeros) {
    il_jpeg_fail(error, "Memory allocation failed", 1);
    return 2;
  }
  for (int r = 0; r < MAX_SAMP_FACTOR; ++r) p->zero_rows[r] = zeros;
  const int mcu_rows = DCTSIZE * p->picture.max_v_samp_factor;
  p->iMCU_rows = (int)((p->height + mcu_rows - 1) / mcu_rows);
  p->stripes = wanted < p->iMCU_rows ? wanted : p->iMCU_rows;
  return 0;
}

int il_jpeg_parts_begin(const uint8_t* pixels, uint32_t width, uint32_t height, int channels,
                        const il_jpeg_encode_options* options, int wanted, il_jpeg_parts** parts,
                        il_jpeg_error_info* error) {
  *parts = NULL;
  il_jpeg_parts* p = (il_jpeg_parts*)calloc(1, sizeof *p);
  if (!p) {
    il_jpeg_fail(error, "Memory allocation failed", 1);
    return 2;
  }
  p->pixels = pixels;
  p->options = *options;
  p->width = width;
  p->height = height;
  p->channels = channels;
  const int rc = il_jpeg_parts_run(p, wanted, error);
  if (rc != 0 || p->part_count == 0) {
    il_jpeg_parts_end(p);
    return rc;
  }
  *parts = p;
  return 0;
}

int il_jpeg_parts_count(const il_jpeg_parts* parts) { return parts->part_count; }

int il_jpeg_parts_stripes(const il_jpeg_parts* parts) { return parts->stripes; }

/* A stripe of whole iMCU rows is encoded by a compressor of its own, whose coefficient controller is given
 * the picture's arrays at the stripe's rows: blocks depend on their own pixels only, so they come out as one
 * compressor over the whole picture makes them. */
typedef struct il_jpeg_stripe_state {
  struct jpeg_compress_struct dst;
  il_jpeg_fatal error;
  int created;
  unsigned char* out;
  unsigned long out_size;
  const il_jpeg_parts* parts;
  int first_iMCU_row;
  il_jpeg_request_barray request;
  il_jpeg_access_barray access;
  jvirt_barray_ptr arrays[MAX_COMPONENTS];
  int array_count;
} il_jpeg_stripe_state;

/* The stripe's own arrays are never used: one row each. */
static jvirt_barray_ptr il_jpeg_stripe_request(j_common_ptr cinfo, int pool, boolean pre_zero, JDIMENSION width,
                                               JDIMENSION height, JDIMENSION max_access) {
  il_jpeg_stripe_state* s = (il_jpeg_stripe_state*)cinfo->client_data;
  jvirt_barray_ptr array = s->request(cinfo, pool, pre_zero, width, max_access, max_access);
  if (s->array_count < MAX_COMPONENTS) s->arrays[s->array_count] = array;
  s->array_count++;
  return array;
}

static JBLOCKARRAY il_jpeg_stripe_access(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION start,
                                         JDIMENSION rows, boolean writable) {
  il_jpeg_stripe_state* s = (il_jpeg_stripe_state*)cinfo->client_data;
  for (int ci = 0; ci < s->array_count && ci < MAX_COMPONENTS; ++ci)
    if (s->arrays[ci] == array) {
      const JDIMENSION first = (JDIMENSION)s->first_iMCU_row * s->parts->picture.comp_info[ci].v_samp_factor + start;
      if (first + rows <= s->parts->array_rows[ci]) return s->parts->rows[ci] + first;
    }
  return s->access(cinfo, array, start, rows, writable);
}

static int il_jpeg_stripe_run(il_jpeg_stripe_state* s, int stripe, il_jpeg_error_info* error) {
  const il_jpeg_parts* p = s->parts;
  il_jpeg_install(&s->error);
  s->dst.err = &s->error.manager;
  if (setjmp(s->error.jump)) {
    il_jpeg_record(error, (j_common_ptr)&s->dst);
    return 1;
  }
  const uint32_t mcu_rows = DCTSIZE * (uint32_t)p->picture.max_v_samp_factor;
  s->first_iMCU_row = p->iMCU_rows * stripe / p->stripes;
  const uint32_t first = (uint32_t)s->first_iMCU_row * mcu_rows;
  uint32_t last = (uint32_t)(p->iMCU_rows * (stripe + 1) / p->stripes) * mcu_rows;
  if (last > p->height) last = p->height;
  jpeg_create_compress(&s->dst);
  s->created = 1;
  s->dst.client_data = s;
  s->request = s->dst.mem->request_virt_barray;
  s->access = s->dst.mem->access_virt_barray;
  s->dst.mem->request_virt_barray = il_jpeg_stripe_request;
  s->dst.mem->access_virt_barray = il_jpeg_stripe_access;
  jpeg_mem_dest(&s->dst, &s->out, &s->out_size);
  il_jpeg_configure(&s->dst, p->width, last - first, p->channels, &p->options);
  jpeg_start_compress(&s->dst, TRUE);
  if (s->array_count != p->array_count) {
    il_jpeg_fail(error, "The encoder kept its coefficients in an unexpected form", 0);
    return 2;
  }
  const size_t stride = (size_t)p->width * p->channels;
  while (s->dst.next_scanline < s->dst.image_height) {
    JSAMPROW row = (JSAMPROW)(p->pixels + (size_t)(first + s->dst.next_scanline) * stride);
    jpeg_write_scanlines(&s->dst, &row, 1);
  }
  return 0;
}

int il_jpeg_parts_transform(const il_jpeg_parts* parts, int stripe, il_jpeg_error_info* error) {
  il_jpeg_stripe_state* s = (il_jpeg_stripe_state*)calloc(1, sizeof *s);
  if (!s) {
    il_jpeg_fail(error, "Memory allocation failed", 1);
    return 2;
  }
  s->parts = parts;
  const int rc = il_jpeg_stripe_run(s, stripe, error);
  if (s->created) jpeg_destroy_compress(&s->dst);
  free(s->out);
  free(s);
  return rc;
}

int il_jpeg_parts_standard_scans(const il_jpeg_parts* parts) { return parts->standard_scans; }

int il_jpeg_part_scans(const il_jpeg_parts* parts, int part) { return parts->parts[part].count; }

int il_jpeg_part_role(const il_jpeg_parts* parts, int part, int scan) { return parts->parts[part].roles[scan]; }

typedef struct il_jpeg_part_state {
  struct jpeg_compress_struct dst;
  il_jpeg_fatal error;
  int created;
  unsigned char* out;
  unsigned long out_size;
  const il_jpeg_parts* parts;
  int part;
  il_jpeg_access_barray access;
} il_jpeg_part_state;

static int il_jpeg_is_current_scan(j_compress_ptr cinfo, const jpeg_scan_info* scan) {
  if (cinfo->comps_in_scan != scan->comps_in_scan || cinfo->Ss != scan->Ss || cinfo->Se != scan->Se ||
      cinfo->Ah != scan->Ah || cinfo->Al != scan->Al)
    return 0;
  for (int i = 0; i < scan->comps_in_scan; ++i)
    if (cinfo->cur_comp_info[i]->component_index != scan->component_index[i]) return 0;
  return 1;
}

/* A part's filler scans never share their parameters with its kept scans, so those tell them apart. */
static JBLOCKARRAY il_jpeg_part_access(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION start,
                                       JDIMENSION rows, boolean writable) {
  il_jpeg_part_state* s = (il_jpeg_part_state*)cinfo->client_data;
  const il_jpeg_part* part = &s->parts->parts[s->part];
  if (!writable && rows <= MAX_SAMP_FACTOR)
    for (int i = 0; i < part->count; ++i)
      if (part->roles[i] < 0 && il_jpeg_is_current_scan((j_compress_ptr)cinfo, &part->scans[i]))
        return (JBLOCKARRAY)s->parts->zero_rows;
  return s->access(cinfo, array, start, rows, writable);
}

/* Reads the shared arrays only: the transcoding coefficient controller asks for them read-only, and they
 * were made whole by the pixel pass, so no access writes to them or to their bookkeeping. */
static int il_jpeg_part_run(il_jpeg_part_state* s, const il_jpeg_parts* p, int part, il_jpeg_error_info* error) {
  il_jpeg_install(&s->error);
  s->dst.err = &s->error.manager;
  if (setjmp(s->error.jump)) {
    il_jpeg_record(error, (j_common_ptr)&s->dst);
    return 1;
  }
  jpeg_create_compress(&s->dst);
  s->created = 1;
  s->dst.client_data = s;
  s->access = s->dst.mem->access_virt_barray;
  s->dst.mem->access_virt_barray = il_jpeg_part_access;
  jpeg_mem_dest(&s->dst, &s->out, &s->out_size);
  il_jpeg_configure(&s->dst, p->width, p->height, p->channels, &p->options);
  s->dst.scan_info = p->parts[part].scans;
  s->dst.num_scans = p->parts[part].count;
  jpeg_write_coefficients(&s->dst, (jvirt_barray_ptr*)p->arrays);
  jpeg_finish_compress(&s->dst);
  return 0;
}

int il_jpeg_part_write(const il_jpeg_parts* parts, int part, uint8_t** output, size_t* output_length,
                       il_jpeg_error_info* error) {
  il_jpeg_part_state* s = (il_jpeg_part_state*)calloc(1, sizeof *s);
  if (!s) {
    il_jpeg_fail(error, "Memory allocation failed", 1);
    return 2;
  }
  s->parts = parts;
  s->part = part;
  const int rc = il_jpeg_part_run(s, parts, part, error);
  if (s->created) jpeg_destroy_compress(&s->dst);
  if (rc == 0) {
    *output = s->out;
    *output_length = s->out_size;
  } else {
    free(s->out);
  }
  free(s);
  return rc;
}

void il_jpeg_parts_end(il_jpeg_parts* parts) {
  if (!parts) return;
  if (parts->created) jpeg_destroy_compress(&parts->picture);
  for (int ci = 0; ci < MAX_COMPONENTS; ++ci) free(parts->rows[ci]);
  free(parts->zero_rows[0]);
  free(parts->header);
  free(parts);
}
