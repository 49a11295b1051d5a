// Every FFmpeg function the application calls, defined here with the signature of its declaration in FFmpeg's
// header, calling the function of the library opened on first use (platform/ffmpeg/ffmpeg_symbol.h). Where the
// library cannot be opened, a call fails as FFmpeg's own do: null, a negative error, or nothing.
#include "platform/ffmpeg/ffmpeg_symbol.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <cstdarg>
#include <tuple>
#include <type_traits>

// The declarations' attributes (unused results, allocators) stay on them; the types taken from them go without.
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace pictavo::ffmpeg {
namespace {

template <typename>
struct Signature;
template <typename R, typename... A>
struct Signature<R(A...)> {
  using Result = R;
  template <std::size_t I>
  using Parameter = std::tuple_element_t<I, std::tuple<A...>>;
};

template <typename R>
R unavailable() {
  if constexpr (std::is_same_v<R, int>) return AVERROR(ENOSYS);
  else if constexpr (!std::is_void_v<R>) return R{};
}

// The real function, found once.
template <auto& Declared>
auto real(Library library, const char* name) {
  static const auto found = reinterpret_cast<std::add_pointer_t<std::remove_reference_t<decltype(Declared)>>>(
      symbol(library, name));
  return found;
}

}  // namespace
}  // namespace pictavo::ffmpeg

// Linked into the executable, the functions stay out of its dynamic symbol table: a library opened later binds to
// FFmpeg's own.
#ifdef pictavo_platform_ffmpeg_EXPORTS
#define PICTAVO_FFMPEG_VISIBILITY __attribute__((visibility("default")))
#else
#define PICTAVO_FFMPEG_VISIBILITY __attribute__((visibility("hidden")))
#endif

#define PICTAVO_P(name, i) pictavo::ffmpeg::Signature<decltype(name)>::Parameter<i> a##i
#define PICTAVO_PARAMETERS_0(name)
#define PICTAVO_PARAMETERS_1(name) PICTAVO_P(name, 0)
#define PICTAVO_PARAMETERS_2(name) PICTAVO_PARAMETERS_1(name), PICTAVO_P(name, 1)
#define PICTAVO_PARAMETERS_3(name) PICTAVO_PARAMETERS_2(name), PICTAVO_P(name, 2)
#define PICTAVO_PARAMETERS_4(name) PICTAVO_PARAMETERS_3(name), PICTAVO_P(name, 3)
#define PICTAVO_PARAMETERS_5(name) PICTAVO_PARAMETERS_4(name), PICTAVO_P(name, 4)
#define PICTAVO_PARAMETERS_6(name) PICTAVO_PARAMETERS_5(name), PICTAVO_P(name, 5)
#define PICTAVO_PARAMETERS_7(name) PICTAVO_PARAMETERS_6(name), PICTAVO_P(name, 6)
#define PICTAVO_PARAMETERS_8(name) PICTAVO_PARAMETERS_7(name), PICTAVO_P(name, 7)
#define PICTAVO_PARAMETERS_9(name) PICTAVO_PARAMETERS_8(name), PICTAVO_P(name, 8)
#define PICTAVO_PARAMETERS_10(name) PICTAVO_PARAMETERS_9(name), PICTAVO_P(name, 9)
#define PICTAVO_PARAMETERS_11(name) PICTAVO_PARAMETERS_10(name), PICTAVO_P(name, 10)
#define PICTAVO_ARGUMENTS_0
#define PICTAVO_ARGUMENTS_1 a0
#define PICTAVO_ARGUMENTS_2 PICTAVO_ARGUMENTS_1, a1
#define PICTAVO_ARGUMENTS_3 PICTAVO_ARGUMENTS_2, a2
#define PICTAVO_ARGUMENTS_4 PICTAVO_ARGUMENTS_3, a3
#define PICTAVO_ARGUMENTS_5 PICTAVO_ARGUMENTS_4, a4
#define PICTAVO_ARGUMENTS_6 PICTAVO_ARGUMENTS_5, a5
#define PICTAVO_ARGUMENTS_7 PICTAVO_ARGUMENTS_6, a6
#define PICTAVO_ARGUMENTS_8 PICTAVO_ARGUMENTS_7, a7
#define PICTAVO_ARGUMENTS_9 PICTAVO_ARGUMENTS_8, a8
#define PICTAVO_ARGUMENTS_10 PICTAVO_ARGUMENTS_9, a9
#define PICTAVO_ARGUMENTS_11 PICTAVO_ARGUMENTS_10, a10

#define PICTAVO_FORWARD(library, name, arity)                                                                   \
  extern "C" PICTAVO_FFMPEG_VISIBILITY pictavo::ffmpeg::Signature<decltype(name)>::Result name(                \
      PICTAVO_PARAMETERS_##arity(name)) {                                                                       \
    using Result = pictavo::ffmpeg::Signature<decltype(name)>::Result;                                         \
    const auto function = pictavo::ffmpeg::real<name>(pictavo::ffmpeg::Library::library, #name);             \
    if (!function) return pictavo::ffmpeg::unavailable<Result>();                                               \
    return function(PICTAVO_ARGUMENTS_##arity);                                                                 \
  }

// libavcodec
PICTAVO_FORWARD(avcodec, av_packet_alloc, 0)
PICTAVO_FORWARD(avcodec, av_packet_free, 1)
PICTAVO_FORWARD(avcodec, av_packet_rescale_ts, 3)
PICTAVO_FORWARD(avcodec, av_packet_unref, 1)
PICTAVO_FORWARD(avcodec, avcodec_alloc_context3, 1)
PICTAVO_FORWARD(avcodec, avcodec_find_decoder, 1)
PICTAVO_FORWARD(avcodec, avcodec_find_encoder, 1)
PICTAVO_FORWARD(avcodec, avcodec_find_encoder_by_name, 1)
PICTAVO_FORWARD(avcodec, avcodec_flush_buffers, 1)
PICTAVO_FORWARD(avcodec, avcodec_free_context, 1)
PICTAVO_FORWARD(avcodec, avcodec_open2, 3)
PICTAVO_FORWARD(avcodec, avcodec_parameters_copy, 2)
PICTAVO_FORWARD(avcodec, avcodec_parameters_from_context, 2)
PICTAVO_FORWARD(avcodec, avcodec_parameters_to_context, 2)
PICTAVO_FORWARD(avcodec, avcodec_receive_frame, 2)
PICTAVO_FORWARD(avcodec, avcodec_receive_packet, 2)
PICTAVO_FORWARD(avcodec, avcodec_send_frame, 2)
PICTAVO_FORWARD(avcodec, avcodec_send_packet, 2)

// libavformat
PICTAVO_FORWARD(avformat, av_find_best_stream, 6)
PICTAVO_FORWARD(avformat, av_find_input_format, 1)
PICTAVO_FORWARD(avformat, av_interleaved_write_frame, 2)
PICTAVO_FORWARD(avformat, av_read_frame, 2)
PICTAVO_FORWARD(avformat, av_seek_frame, 4)
PICTAVO_FORWARD(avformat, av_stream_get_side_data, 3)
PICTAVO_FORWARD(avformat, av_stream_new_side_data, 3)
PICTAVO_FORWARD(avformat, av_write_frame, 2)
PICTAVO_FORWARD(avformat, av_write_trailer, 1)
PICTAVO_FORWARD(avformat, avformat_alloc_context, 0)
PICTAVO_FORWARD(avformat, avformat_alloc_output_context2, 4)
PICTAVO_FORWARD(avformat, avformat_close_input, 1)
PICTAVO_FORWARD(avformat, avformat_find_stream_info, 2)
PICTAVO_FORWARD(avformat, avformat_free_context, 1)
PICTAVO_FORWARD(avformat, avformat_new_stream, 2)
PICTAVO_FORWARD(avformat, avformat_open_input, 4)
PICTAVO_FORWARD(avformat, avformat_seek_file, 6)
PICTAVO_FORWARD(avformat, avformat_write_header, 2)
PICTAVO_FORWARD(avformat, avio_closep, 1)
PICTAVO_FORWARD(avformat, avio_flush, 1)
PICTAVO_FORWARD(avformat, avio_open, 3)
PICTAVO_FORWARD(avformat, avio_open2, 5)

// libavutil
PICTAVO_FORWARD(avutil, av_audio_fifo_alloc, 3)
PICTAVO_FORWARD(avutil, av_audio_fifo_free, 1)
PICTAVO_FORWARD(avutil, av_audio_fifo_read, 3)
PICTAVO_FORWARD(avutil, av_audio_fifo_size, 1)
PICTAVO_FORWARD(avutil, av_audio_fifo_write, 3)
PICTAVO_FORWARD(avutil, av_buffer_pool_get, 1)
PICTAVO_FORWARD(avutil, av_buffer_pool_init, 2)
PICTAVO_FORWARD(avutil, av_buffer_pool_uninit, 1)
PICTAVO_FORWARD(avutil, av_buffer_ref, 1)
PICTAVO_FORWARD(avutil, av_channel_layout_copy, 2)
PICTAVO_FORWARD(avutil, av_channel_layout_default, 2)
PICTAVO_FORWARD(avutil, av_dict_copy, 3)
PICTAVO_FORWARD(avutil, av_dict_free, 1)
PICTAVO_FORWARD(avutil, av_dict_get, 4)
PICTAVO_FORWARD(avutil, av_dict_set, 4)
PICTAVO_FORWARD(avutil, av_display_rotation_get, 1)
PICTAVO_FORWARD(avutil, av_display_rotation_set, 2)
PICTAVO_FORWARD(avutil, av_frame_alloc, 0)
PICTAVO_FORWARD(avutil, av_frame_clone, 1)
PICTAVO_FORWARD(avutil, av_frame_free, 1)
PICTAVO_FORWARD(avutil, av_frame_get_buffer, 2)
PICTAVO_FORWARD(avutil, av_frame_get_side_data, 2)
PICTAVO_FORWARD(avutil, av_frame_make_writable, 1)
PICTAVO_FORWARD(avutil, av_frame_move_ref, 2)
PICTAVO_FORWARD(avutil, av_frame_unref, 1)
PICTAVO_FORWARD(avutil, av_free, 1)
PICTAVO_FORWARD(avutil, av_image_fill_arrays, 7)
PICTAVO_FORWARD(avutil, av_image_get_buffer_size, 4)
PICTAVO_FORWARD(avutil, av_malloc, 1)
PICTAVO_FORWARD(avutil, av_pix_fmt_desc_get, 1)
PICTAVO_FORWARD(avutil, av_rescale, 3)
PICTAVO_FORWARD(avutil, av_rescale_q, 3)
PICTAVO_FORWARD(avutil, av_samples_set_silence, 5)
PICTAVO_FORWARD(avutil, av_strerror, 3)

// libswresample
PICTAVO_FORWARD(swresample, swr_alloc_set_opts2, 9)
PICTAVO_FORWARD(swresample, swr_convert, 5)
PICTAVO_FORWARD(swresample, swr_free, 1)
PICTAVO_FORWARD(swresample, swr_get_delay, 2)
PICTAVO_FORWARD(swresample, swr_get_out_samples, 2)
PICTAVO_FORWARD(swresample, swr_init, 1)

// libswscale
PICTAVO_FORWARD(swscale, sws_allocVec, 1)
PICTAVO_FORWARD(swscale, sws_freeContext, 1)
PICTAVO_FORWARD(swscale, sws_freeVec, 1)
PICTAVO_FORWARD(swscale, sws_getCachedContext, 11)
PICTAVO_FORWARD(swscale, sws_getCoefficients, 1)
PICTAVO_FORWARD(swscale, sws_getContext, 10)
PICTAVO_FORWARD(swscale, sws_scale, 7)
PICTAVO_FORWARD(swscale, sws_setColorspaceDetails, 8)

// The one variadic function, through its va_list form.
extern "C" PICTAVO_FFMPEG_VISIBILITY void av_log(void* context, int level, const char* format, ...) {
  const auto function = pictavo::ffmpeg::real<av_vlog>(pictavo::ffmpeg::Library::avutil, "av_vlog");
  if (!function) return;
  va_list arguments;
  va_start(arguments, format);
  function(context, level, format, arguments);
  va_end(arguments);
}
