#include "media/export/movie_encoder.h"

#include "capture/engine/recording/ffmpeg_error.h"
#include "capture/engine/recording/x264_frame_threads.h"
#include "capture/engine/recording/yuv420_conversion.h"
#include "foundation/l10n/l10n.h"
#include "platform/dispatch/usable_cores.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace pictavo {

struct EncoderCodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct EncoderFrameFreer {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct EncoderPacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

namespace {

VideoExportError notWritten() {
  return VideoExportError::failed(L10n::localized(QStringLiteral("The video couldn't be written.")));
}

VideoExportError cannotEncode() {
  return VideoExportError::failed(L10n::localized(QStringLiteral("This video can't be encoded with these settings.")));
}

// sRGB 8-bit to BT.2020 PQ: standard-range white sits at 203 cd/m², as the reader assumes when it tone-maps.
struct PQTables {
  std::array<float, 256> linear{};
  std::array<std::uint16_t, 4096> pq{};  // linear 0...1 in 4096 steps to 16-bit PQ
  PQTables() {
    for (int i = 0; i < 256; ++i) {
      const double s = i / 255.0;
      linear[i] = float(s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4));
    }
    constexpr double m1 = 0.1593017578125, m2 = 78.84375, c1 = 0.8359375, c2 = 18.8515625, c3 = 18.6875;
    for (std::size_t i = 0; i < pq.size(); ++i) {
      const double y = double(i) / double(pq.size() - 1) * 203.0 / 10000.0;
      const double p = std::pow(y, m1);
      pq[i] = std::uint16_t(std::lround(std::pow((c1 + c2 * p) / (1 + c3 * p), m2) * 65535));
    }
  }
  std::uint16_t encode(float v) const {
    const int i = int(std::lround(std::clamp(v, 0.0f, 1.0f) * float(pq.size() - 1)));
    return pq[std::size_t(i)];
  }
};

const PQTables& pqTables() {
  static const PQTables tables;
  return tables;
}

// A picture of the video's format, size and colour tags, whoever holds its planes.
void describeVideoPicture(AVFrame& frame, const AVCodecContext& v) {
  frame.format = v.pix_fmt;
  frame.width = v.width;
  frame.height = v.height;
  frame.color_range = v.color_range;
  frame.color_primaries = v.color_primaries;
  frame.color_trc = v.color_trc;
  frame.colorspace = v.colorspace;
}

// libx264's look-ahead, which every frame goes through in order before a frame thread takes it, gets a third of the
// frame threads by the library's count. On one or two cores (one or two of four or eight) it was the narrowest step:
// frames waited for it while the cores stood idle, and half the frame threads keep it ahead, at the same bit rate and
// quality. With more cores the library's count did best (on four, eight of sixteen took a sixth longer than its five).
std::optional<QByteArray> lookAheadThreads(int frameThreads) {
  if (usableCores() > 2 || frameThreads < 2) return std::nullopt;
  return QStringLiteral("lookahead-threads=%1").arg(frameThreads / 2).toUtf8();
}

}  // namespace

struct MovieEncoder::State {
  AVFormatContext* format = nullptr;
  std::filesystem::path folder;  // where the movie is written, for a full disk's sentence
  std::unique_ptr<AVCodecContext, EncoderCodecCloser> video;
  std::unique_ptr<AVCodecContext, EncoderCodecCloser> audio;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  std::unique_ptr<AVFrame, EncoderFrameFreer> audioFrame{av_frame_alloc()};
  std::unique_ptr<AVPacket, EncoderPacketFreer> videoPacket{av_packet_alloc()};
  std::unique_ptr<AVPacket, EncoderPacketFreer> audioPacket{av_packet_alloc()};
  // Pictures appended and scalers not in use, for the next conversions (on whichever thread): a fresh
  // frame-sized buffer costs its page clearing.
  std::mutex spareLock;
  std::vector<std::unique_ptr<AVFrame, EncoderFrameFreer>> spareFrames;
  std::vector<SwsContext*> idleScalers;
  // Chroma filtered [1 2 1] / 4 down before its pairs are averaged: (1 3 3 1) / 8 in all, as the bilinear filter
  // takes it.
  SwsVector* chromaDown = [] {
    SwsVector* taps = sws_allocVec(3);
    if (taps) taps->coeff[0] = 0.25, taps->coeff[1] = 0.5, taps->coeff[2] = 0.25;
    return taps;
  }();
  std::vector<float> pending;       // audio not yet a whole encoder frame
  std::int64_t audioSamples = 0;
  bool videoDone = false, audioDone = false, closed = false;
  std::mutex muxLock;

  ~State() {
    for (SwsContext* scaler : idleScalers) sws_freeContext(scaler);
    sws_freeVec(chromaDown);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  static bool fillsDisk(int code) { return code == AVERROR(ENOSPC) || code == AVERROR(EDQUOT); }
  // A failed write of the movie file; a full disk in the application's words.
  VideoExportError writeError(int code) const {
    if (fillsDisk(code)) return VideoExportError::outOfSpace(folder);
    return VideoExportError::failed(ffmpegErrorText(code));
  }

  std::expected<void, VideoExportError> drain(AVCodecContext* codec, AVStream* stream, AVPacket* packet) {
    while (true) {
      const int received = avcodec_receive_packet(codec, packet);
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return {};
      if (received < 0) return std::unexpected(VideoExportError::failed(ffmpegErrorText(received)));
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      std::lock_guard guard(muxLock);
      if (closed) {
        av_packet_unref(packet);
        return std::unexpected(VideoExportError::cancelled());
      }
      const int written = av_interleaved_write_frame(format, packet);
      if (written < 0) return std::unexpected(writeError(written));
    }
  }

  // A picture of the video's format, size and colour tags.
  std::unique_ptr<AVFrame, EncoderFrameFreer> newPicture() const {
    std::unique_ptr<AVFrame, EncoderFrameFreer> frame(av_frame_alloc());
    const AVCodecContext* v = video.get();
    if (!frame) return nullptr;
    describeVideoPicture(*frame, *v);
    if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
    return frame;
  }

  std::expected<void, VideoExportError> sendAudio(const float* interleaved, int count) {
    AVFrame* frame = audioFrame.get();
    if (av_frame_make_writable(frame) < 0) return std::unexpected(notWritten());
    auto* left = reinterpret_cast<float*>(frame->data[0]);
    auto* right = reinterpret_cast<float*>(frame->data[1]);
    for (int i = 0; i < count; ++i) {
      left[i] = std::clamp(interleaved[2 * i], -1.0f, 1.0f);
      right[i] = std::clamp(interleaved[2 * i + 1], -1.0f, 1.0f);
    }
    frame->nb_samples = count;
    frame->pts = audioSamples;
    audioSamples += count;
    if (const int sent = avcodec_send_frame(audio.get(), frame); sent < 0)
      return std::unexpected(VideoExportError::failed(ffmpegErrorText(sent)));
    return drain(audio.get(), audioStream, audioPacket.get());
  }
};

std::expected<std::unique_ptr<MovieEncoder>, VideoExportError> MovieEncoder::open(
    const std::filesystem::path& file, const MovieEncoderSettings& settings) {
  std::unique_ptr<MovieEncoder> encoder(new MovieEncoder);
  encoder->settings_ = settings;
  encoder->d_ = std::make_unique<State>();
  State& d = *encoder->d_;
  d.folder = file.parent_path();
  const int w = settings.size.width(), h = settings.size.height();
  if (w < 2 || h < 2 || w % 2 || h % 2 || settings.framesPerSecond < 1) return std::unexpected(cannotEncode());
  if (const int made = avformat_alloc_output_context2(&d.format, nullptr, "mp4", file.c_str()); made < 0)
    return std::unexpected(VideoExportError::failed(ffmpegErrorText(made)));

  const bool hevc = settings.codec == VideoCodec::hevc || settings.range == VideoColorRange::hdr;
  const AVCodec* videoCodec = avcodec_find_encoder_by_name(hevc ? "libx265" : "libx264");
  if (!videoCodec) return std::unexpected(cannotEncode());
  d.video.reset(avcodec_alloc_context3(videoCodec));
  AVCodecContext* v = d.video.get();
  const int fps = settings.framesPerSecond;
  v->width = w;
  v->height = h;
  v->time_base = {1, fps};
  v->framerate = {fps, 1};
  v->pix_fmt = settings.range == VideoColorRange::hdr ? AV_PIX_FMT_YUV420P10LE : AV_PIX_FMT_YUV420P;
  v->bit_rate = settings.bitRate;
  v->gop_size = 2 * fps;
  const bool libraryThreads = hevc || (settings.evenFrames && double(w) * h <= 1920.0 * 1080);
  if (const int threads = libraryThreads ? 0 : x264FrameThreads(settings.size); threads > 0) v->thread_count = threads;
  v->color_range = AVCOL_RANGE_MPEG;
  if (settings.range == VideoColorRange::hdr) {
    v->color_primaries = AVCOL_PRI_BT2020;
    v->color_trc = AVCOL_TRC_SMPTE2084;
    v->colorspace = AVCOL_SPC_BT2020_NCL;
  } else if (settings.range == VideoColorRange::toneMapped) {
    v->color_primaries = AVCOL_PRI_BT709;
    v->color_trc = AVCOL_TRC_BT709;
    v->colorspace = AVCOL_SPC_BT709;
  }
  if (d.format->oformat->flags & AVFMT_GLOBALHEADER) v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "preset", settings.preset.toUtf8().constData(), 0);
  if (hevc) {
    // x265 writes its banner and statistics to the terminal unless told otherwise; no scene-cut key frames
    // beyond the interval is x264's default too.
    av_dict_set(&options, "x265-params",
                QStringLiteral("log-level=error:keyint=%1%2")
                    .arg(2 * fps)
                    .arg(settings.range == VideoColorRange::hdr ? QStringLiteral(":hdr10=1:repeat-headers=1")
                                                                : QString())
                    .toUtf8()
                    .constData(),
                0);
    if (settings.range == VideoColorRange::hdr) av_dict_set(&options, "profile", "main10", 0);
  } else {
    av_dict_set(&options, "profile", "high", 0);
    if (const auto lookAhead = v->thread_count > 0 ? lookAheadThreads(v->thread_count) : std::nullopt)
      av_dict_set(&options, "x264-params", lookAhead->constData(), 0);
  }
  const int opened = avcodec_open2(v, videoCodec, &options);
  av_dict_free(&options);
  if (opened < 0) return std::unexpected(cannotEncode());
  d.videoStream = avformat_new_stream(d.format, nullptr);
  if (!d.videoStream || avcodec_parameters_from_context(d.videoStream->codecpar, v) < 0)
    return std::unexpected(cannotEncode());
  d.videoStream->time_base = v->time_base;
  d.videoStream->avg_frame_rate = v->framerate;
  // Players on other systems take only this tag for HEVC in MPEG-4.
  if (hevc) d.videoStream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');

  if (settings.audio) {
    // A writer that cannot take the sound writes the movie without it.
    if (const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC)) {
      std::unique_ptr<AVCodecContext, EncoderCodecCloser> a(avcodec_alloc_context3(aac));
      a->sample_rate = audioRate;
      a->sample_fmt = AV_SAMPLE_FMT_FLTP;
      av_channel_layout_default(&a->ch_layout, audioChannels);
      a->bit_rate = audioBitRate;
      a->time_base = {1, audioRate};
      if (d.format->oformat->flags & AVFMT_GLOBALHEADER) a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
      if (avcodec_open2(a.get(), aac, nullptr) >= 0) {
        AVFrame* frame = d.audioFrame.get();
        frame->format = a->sample_fmt;
        frame->nb_samples = a->frame_size;
        frame->sample_rate = audioRate;
        av_channel_layout_copy(&frame->ch_layout, &a->ch_layout);
        AVStream* stream = avformat_new_stream(d.format, nullptr);
        if (av_frame_get_buffer(frame, 0) >= 0 && stream &&
            avcodec_parameters_from_context(stream->codecpar, a.get()) >= 0) {
          stream->time_base = a->time_base;
          d.audioStream = stream;
          d.audio = std::move(a);
        }
      }
    }
  }
  if (!d.audio) d.audioDone = true;

  auto picture = d.newPicture();
  if (!picture) return std::unexpected(notWritten());
  d.spareFrames.push_back(std::move(picture));

  if (const int status = avio_open(&d.format->pb, file.c_str(), AVIO_FLAG_WRITE); status < 0)
    return std::unexpected(d.writeError(status));
  AVDictionary* muxing = nullptr;
  av_dict_set(&muxing, "movflags", "+faststart", 0);
  const int header = avformat_write_header(d.format, &muxing);
  av_dict_free(&muxing);
  if (header < 0) return std::unexpected(State::fillsDisk(header) ? d.writeError(header) : notWritten());
  return encoder;
}

MovieEncoder::~MovieEncoder() = default;

void MovieEncoder::Picture::Freer::operator()(AVFrame* frame) const { av_frame_free(&frame); }

std::size_t MovieEncoder::pictureBytes() const {
  const std::size_t pixels = std::size_t(settings_.size.width()) * std::size_t(settings_.size.height());
  return settings_.range == VideoColorRange::hdr ? pixels * 3 : pixels * 3 / 2;
}

std::expected<MovieEncoder::Picture, VideoExportError> MovieEncoder::convert(const QImage& image) const {
  State& d = *d_;
  if (image.isNull()) return std::unexpected(notWritten());
  const QImage source = image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32 ||
                                image.format() == QImage::Format_RGB32
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  std::unique_ptr<AVFrame, EncoderFrameFreer> spare;
  SwsContext* scaler = nullptr;
  {
    std::lock_guard guard(d.spareLock);
    if (!d.spareFrames.empty()) spare = std::move(d.spareFrames.back()), d.spareFrames.pop_back();
    if (!d.idleScalers.empty()) scaler = d.idleScalers.back(), d.idleScalers.pop_back();
  }
  auto giveBack = [&] {
    if (!scaler) return;
    std::lock_guard guard(d.spareLock);
    d.idleScalers.push_back(scaler);
  };
  if (!spare) spare = d.newPicture();
  // The encoder may still hold an appended picture's pixels: then it gets pixels of its own.
  if (!spare || av_frame_make_writable(spare.get()) < 0) {
    giveBack();
    return std::unexpected(notWritten());
  }
  AVFrame* frame = spare.get();
  const int w = settings_.size.width(), h = settings_.size.height();
  const bool hdr = settings_.range == VideoColorRange::hdr;
  auto converted = [&] {
    giveBack();
    Picture picture;
    picture.frame_.reset(spare.release());
    return picture;
  };
  // The common case, in a fraction of swscale's time, to its rounding.
  if (!hdr && source.size() == settings_.size &&
      argbToYuv420(source.constBits(), source.bytesPerLine(), w, h,
                   {frame->data[0], frame->data[1], frame->data[2], frame->linesize[0], frame->linesize[1],
                    frame->linesize[2]}))
    return converted();
  const uint8_t* planes[4] = {source.constBits(), nullptr, nullptr, nullptr};
  int strides[4] = {int(source.bytesPerLine()), 0, 0, 0};
  AVPixelFormat from = AV_PIX_FMT_BGRA;
  std::vector<std::uint16_t> wide;  // HDR: the frame as 16-bit RGB in PQ
  if (hdr) {
    // Frames are drawn in 8-bit sRGB: into BT.2020 primaries and the PQ curve before the 10-bit conversion.
    const PQTables& t = pqTables();
    static constexpr float toBT2020[3][3] = {{0.6274f, 0.3293f, 0.0433f}, {0.0691f, 0.9195f, 0.0114f},
                                             {0.0164f, 0.0880f, 0.8956f}};
    const int sw = source.width(), sh = source.height();
    wide.resize(std::size_t(sw) * sh * 3);
    for (int y = 0; y < sh; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
      std::uint16_t* out = wide.data() + std::size_t(y) * sw * 3;
      for (int x = 0; x < sw; ++x) {
        const float rgb[3] = {t.linear[qRed(row[x])], t.linear[qGreen(row[x])], t.linear[qBlue(row[x])]};
        for (int k = 0; k < 3; ++k)
          out[x * 3 + k] = t.encode(toBT2020[k][0] * rgb[0] + toBT2020[k][1] * rgb[1] + toBT2020[k][2] * rgb[2]);
      }
    }
    planes[0] = reinterpret_cast<const uint8_t*>(wide.data());
    strides[0] = sw * 6;
    from = AV_PIX_FMT_RGB48LE;
  }
  // Chroma read at whole width takes swscale's vectorised input, where its half-width reading is plain C: the same
  // chroma (pairs averaged across, (1 3 3 1) / 8 down) at half the cost, rounded accurately.
  SwsFilter filter{nullptr, nullptr, nullptr, d.chromaDown};
  scaler = sws_getCachedContext(scaler, source.width(), source.height(), from, w, h, AVPixelFormat(frame->format),
                                SWS_AREA | SWS_FULL_CHR_H_INP | SWS_ACCURATE_RND, &filter, nullptr, nullptr);
  if (!scaler) return std::unexpected(notWritten());
  const int matrix = hdr ? SWS_CS_BT2020 : SWS_CS_ITU709;
  sws_setColorspaceDetails(scaler, sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(matrix), 0, 0,
                           1 << 16, 1 << 16);
  sws_scale(scaler, planes, strides, 0, source.height(), frame->data, frame->linesize);
  return converted();
}

std::expected<MovieEncoder::Picture, VideoExportError> MovieEncoder::adopt(const AVFrame& planes) const {
  const AVCodecContext* v = d_->video.get();
  if (planes.format != v->pix_fmt || planes.width != v->width || planes.height != v->height || !planes.buf[0] ||
      planes.color_range == AVCOL_RANGE_JPEG)
    return std::unexpected(notWritten());
  Picture picture;
  picture.frame_.reset(av_frame_alloc());
  if (!picture.frame_) return std::unexpected(notWritten());
  AVFrame* frame = picture.frame_.get();
  describeVideoPicture(*frame, *v);
  for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
    frame->data[i] = planes.data[i];
    frame->linesize[i] = planes.linesize[i];
    if (planes.buf[i] && !(frame->buf[i] = av_buffer_ref(planes.buf[i]))) return std::unexpected(notWritten());
  }
  picture.borrowed_ = true;
  return picture;
}

std::expected<void, VideoExportError> MovieEncoder::appendVideo(Picture picture, std::int64_t index) {
  State& d = *d_;
  if (d.videoDone || picture.isNull()) return std::unexpected(notWritten());
  AVFrame* frame = picture.frame_.get();
  frame->pts = index;
  const int sent = avcodec_send_frame(d.video.get(), frame);
  {
    // Enough spares for every picture an export holds converted ahead of the encoder.
    constexpr std::size_t spares = 32;
    std::lock_guard guard(d.spareLock);
    if (d.spareFrames.size() < spares && !picture.borrowed_) d.spareFrames.emplace_back(picture.frame_.release());
  }
  if (sent < 0) return std::unexpected(VideoExportError::failed(ffmpegErrorText(sent)));
  return d.drain(d.video.get(), d.videoStream, d.videoPacket.get());
}

std::expected<void, VideoExportError> MovieEncoder::appendVideo(const QImage& image, std::int64_t index) {
  if (d_->videoDone) return std::unexpected(notWritten());
  auto picture = convert(image);
  if (!picture) return std::unexpected(picture.error());
  return appendVideo(std::move(*picture), index);
}

std::expected<void, VideoExportError> MovieEncoder::appendAudio(std::span<const float> interleaved) {
  State& d = *d_;
  if (d.audioDone) return std::unexpected(notWritten());
  const int size = d.audio->frame_size > 0 ? d.audio->frame_size : 1024;
  d.pending.insert(d.pending.end(), interleaved.begin(), interleaved.end());
  std::size_t used = 0;
  while (d.pending.size() - used >= std::size_t(size) * audioChannels) {
    if (auto sent = d.sendAudio(d.pending.data() + used, size); !sent) return sent;
    used += std::size_t(size) * audioChannels;
  }
  d.pending.erase(d.pending.begin(), d.pending.begin() + std::ptrdiff_t(used));
  return {};
}

std::expected<void, VideoExportError> MovieEncoder::finishVideo() {
  State& d = *d_;
  if (d.videoDone) return {};
  d.videoDone = true;
  if (const int sent = avcodec_send_frame(d.video.get(), nullptr); sent < 0)
    return std::unexpected(VideoExportError::failed(ffmpegErrorText(sent)));
  return d.drain(d.video.get(), d.videoStream, d.videoPacket.get());
}

std::expected<void, VideoExportError> MovieEncoder::finishAudio() {
  State& d = *d_;
  if (d.audioDone) return {};
  d.audioDone = true;
  if (!d.pending.empty()) {
    if (auto sent = d.sendAudio(d.pending.data(), int(d.pending.size() / audioChannels)); !sent) return sent;
    d.pending.clear();
  }
  if (const int sent = avcodec_send_frame(d.audio.get(), nullptr); sent < 0)
    return std::unexpected(VideoExportError::failed(ffmpegErrorText(sent)));
  return d.drain(d.audio.get(), d.audioStream, d.audioPacket.get());
}

std::expected<void, VideoExportError> MovieEncoder::finish() {
  State& d = *d_;
  if (!d.videoDone || !d.audioDone) return std::unexpected(notWritten());
  std::lock_guard guard(d.muxLock);
  if (d.closed) return std::unexpected(VideoExportError::cancelled());
  d.closed = true;
  const int trailer = av_write_trailer(d.format);
  const int closed = avio_closep(&d.format->pb);
  if (trailer < 0) return std::unexpected(d.writeError(trailer));
  if (closed < 0) return std::unexpected(d.writeError(closed));
  return {};
}

void MovieEncoder::cancel() {
  State& d = *d_;
  std::lock_guard guard(d.muxLock);
  if (d.closed) return;
  d.closed = true;
  if (d.format->pb) avio_closep(&d.format->pb);
}

}  // namespace pictavo
