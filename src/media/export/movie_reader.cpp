#include "media/export/movie_reader.h"

#include "capture/engine/recording/ffmpeg_error.h"
#include "capture/engine/recording/yuv420_conversion.h"
#include "foundation/l10n/l10n.h"
#include "platform/files/file_ops.h"
#include "media/scene/frame_buffer_pool.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <unistd.h>
#include <array>
#include <bit>
#include <cmath>
#include <deque>
#include <limits>
#include <map>

namespace pictavo {

struct MovieFormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct MovieCodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct MovieFrameFreer {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct MoviePacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

namespace {

std::unique_ptr<AVCodecContext, MovieCodecCloser> openDecoder(const AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  std::unique_ptr<AVCodecContext, MovieCodecCloser> context(avcodec_alloc_context3(codec));
  if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) return nullptr;
  context->pkt_timebase = stream->time_base;
  context->thread_count = 2;
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
  return context;
}

// SMPTE ST 2084 to linear light with 203 cd/m² as standard-range white.
float pqToLinear(float encoded) {
  constexpr double m1 = 0.1593017578125, m2 = 78.84375, c1 = 0.8359375, c2 = 18.8515625, c3 = 18.6875;
  const double p = std::pow(std::max(double(encoded), 0.0), 1 / m2);
  const double nits = 10000 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1);
  return float(nits / 203);
}

// ARIB STD-B67 inverse OETF, scaled so that its reference white reaches standard-range white.
float hlgToLinear(float encoded) {
  constexpr double a = 0.17883277, b = 0.28466892, c = 0.55991073;
  const double e = std::max(double(encoded), 0.0);
  const double scene = e <= 0.5 ? e * e / 3 : (std::exp((e - c) / a) + b) / 12;
  return float(scene / 0.26496256);
}

std::uint8_t srgbEncoded(float linear) {
  const double v = std::clamp(double(linear), 0.0, 1.0);
  const double s = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
  return std::uint8_t(std::lround(s * 255));
}

// srgbEncoded without a pow per channel, to the same byte: a coarse table gives a code at most one below the
// answer, and the exact linear value where each code begins settles it.
class SrgbEncoder {
 public:
  SrgbEncoder() {
    for (int n = 1; n < 256; ++n) {
      std::uint32_t low = 0, high = std::bit_cast<std::uint32_t>(1.0f);  // positive floats order as their bits
      while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (srgbEncoded(std::bit_cast<float>(middle)) >= n) high = middle;
        else low = middle + 1;
      }
      begins_[std::size_t(n)] = std::bit_cast<float>(low);
    }
    for (int i = 0; i <= steps; ++i)
      coarse_[std::size_t(i)] = std::uint8_t(std::max(int(srgbEncoded(float(i) / steps)) - 1, 0));
  }

  std::uint8_t operator()(float linear) const {
    if (!(linear > 0)) return 0;
    const float v = std::min(linear, 1.0f);
    int code = coarse_[std::size_t(v * steps)];
    while (code < 255 && v >= begins_[std::size_t(code) + 1]) ++code;
    return std::uint8_t(code);
  }

 private:
  static constexpr int steps = 4096;  // under one code a step: sRGB rises at most 12.92 x 255 codes a unit
  std::array<float, 256> begins_{};
  std::array<std::uint8_t, steps + 1> coarse_{};
};

const SrgbEncoder& srgbEncoder() {
  static const SrgbEncoder encoder;
  return encoder;
}

}  // namespace

struct MovieReader::State {
  std::filesystem::path file;  // opened again, the same careful way, for each pass over a sound track
  std::unique_ptr<AVFormatContext, MovieFormatCloser> format;
  std::unique_ptr<AVCodecContext, MovieCodecCloser> video;
  std::unique_ptr<AVFrame, MovieFrameFreer> frame{av_frame_alloc()};
  std::unique_ptr<AVPacket, MoviePacketFreer> packet{av_packet_alloc()};
  SwsContext* scaler = nullptr;
  int videoStream = -1;
  std::vector<int> audioStreams;
  bool drained = false;
  std::optional<Frame> lookahead;
  std::array<float, 65536> pqTable{};
  bool pqReady = false;
  std::vector<std::uint8_t> wide;  // HDR: the frame as 16-bit RGB, kept between frames
  // The decoded pictures' buffers, reused once their frames are drawn: as many as an export keeps in flight.
  FrameBufferPool pictures{16};
  QSize planesSize;  // frames of this size are handed out as planes
  bool planesToDraw = false;  // every 8-bit 4:2:0 frame is handed out as planes

  ~State() { sws_freeContext(scaler); }
};

namespace {

// A file that holds no movie (damaged, cut short, a sparse run of zeros) in the application's words; FFmpeg
// would say "Invalid data found when processing input". A system error (a missing file) keeps its own words.
VideoExportError openFailure(int status) {
  if (status == AVERROR_INVALIDDATA)
    return VideoExportError::failed(L10n::localized(QStringLiteral("The recording's file is damaged or isn't a movie.")));
  return VideoExportError::failed(ffmpegErrorText(status));
}

}  // namespace

int MovieReader::openInput(AVFormatContext** format, const std::filesystem::path& file) {
  const auto opened = FileOps::openUnlinked(file, std::numeric_limits<std::uint64_t>::max());
  if (!opened) return AVERROR(opened.error().code);
  const std::string name = "file:/proc/self/fd/" + std::to_string(*opened);
  const int status = avformat_open_input(format, name.c_str(), nullptr, nullptr);
  ::close(*opened);  // FFmpeg holds its own
  return status;
}

std::expected<std::unique_ptr<MovieReader>, VideoExportError> MovieReader::open(const std::filesystem::path& file) {
  return openFile(file, true);
}

std::expected<std::unique_ptr<MovieReader>, VideoExportError> MovieReader::openSound(
    const std::filesystem::path& file) {
  return openFile(file, false);
}

std::expected<std::unique_ptr<MovieReader>, VideoExportError> MovieReader::openFile(const std::filesystem::path& file,
                                                                                    bool needsVideo) {
  std::unique_ptr<MovieReader> reader(new MovieReader);
  reader->d_ = std::make_unique<State>();
  State& d = *reader->d_;
  AVFormatContext* raw = nullptr;
  if (const int status = openInput(&raw, file); status < 0) return std::unexpected(openFailure(status));
  d.file = file;
  d.format.reset(raw);
  if (const int status = avformat_find_stream_info(raw, nullptr); status < 0) return std::unexpected(openFailure(status));
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    const AVStream* stream = raw->streams[i];
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
        d.videoStream < 0)
      d.videoStream = int(i);
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) d.audioStreams.push_back(int(i));
  }
  if (d.videoStream < 0 && needsVideo) return std::unexpected(VideoExportError::noVideo());
  VideoFileInfo& info = reader->info_;
  const double duration = raw->duration > 0 ? double(raw->duration) / AV_TIME_BASE : 0;
  info.duration = std::isfinite(duration) ? duration : 0;
  for (int index : d.audioStreams) {
    std::vector<QString> names;
    for (const char* key : {"title", "handler_name"})
      if (const AVDictionaryEntry* entry = av_dict_get(raw->streams[index]->metadata, key, nullptr, 0))
        names.push_back(QString::fromUtf8(entry->value));
    reader->audioNames_.push_back(std::move(names));
  }
  info.audioRoles = audioRoles(reader->audioNames_);
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  info.byteCount = error ? 0 : std::int64_t(size);
  if (d.videoStream < 0) return reader;
  const AVStream* video = raw->streams[d.videoStream];
  for (unsigned i = 0; i < raw->nb_streams; ++i) raw->streams[i]->discard = int(i) == d.videoStream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

  if (const auto* matrix = reinterpret_cast<const int32_t*>(
          av_stream_get_side_data(video, AV_PKT_DATA_DISPLAYMATRIX, nullptr))) {
    const double rotation = av_display_rotation_get(matrix);  // counter-clockwise degrees
    if (std::isfinite(rotation) && std::lround(rotation) % 360 != 0) reader->orientation_.rotate(-rotation);
  }
  const QRectF natural(0, 0, video->codecpar->width, video->codecpar->height);
  const QRectF turned = reader->orientation_.mapRect(natural);
  info.pixelSize = QSizeF(std::round(std::abs(turned.width())), std::round(std::abs(turned.height())));
  const AVRational rate = video->avg_frame_rate.num > 0 ? video->avg_frame_rate : video->r_frame_rate;
  info.framesPerSecond = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30;
  info.isHDR = VideoHDR::isHDRTransfer(video->codecpar->color_trc);
  d.video = openDecoder(video);
  if (!d.video) return std::unexpected(VideoExportError::failed(L10n::localized(QStringLiteral("The recording couldn't be read."))));
  return reader;
}

MovieReader::~MovieReader() = default;

void MovieReader::keepPlanes(QSize size) { d_->planesSize = size; }

void MovieReader::keepPlanesToDraw() { d_->planesToDraw = true; }

namespace {

bool isBT2020(const AVFrame& frame) {
  return frame.colorspace == AVCOL_SPC_BT2020_NCL || frame.colorspace == AVCOL_SPC_BT2020_CL;
}
bool isFullRange(const AVFrame& frame) {
  return frame.color_range == AVCOL_RANGE_JPEG || frame.format == AV_PIX_FMT_YUVJ420P;
}

// A reference to the decoder's buffers, without its side data: nothing is copied.
std::shared_ptr<const AVFrame> referenced(const AVFrame& decoded) {
  std::shared_ptr<AVFrame> planes(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
  if (!planes) return nullptr;
  planes->format = decoded.format;
  planes->width = decoded.width;
  planes->height = decoded.height;
  planes->color_range = decoded.color_range;
  planes->colorspace = decoded.colorspace;
  for (int i = 0; i < AV_NUM_DATA_POINTERS && decoded.buf[i]; ++i)
    if (!(planes->buf[i] = av_buffer_ref(decoded.buf[i]))) return nullptr;
  for (int i = 0; i < 3; ++i) planes->data[i] = decoded.data[i], planes->linesize[i] = decoded.linesize[i];
  return planes;
}

// The common case, converted in a fraction of swscale's accurate time, to its rounding (even sizes only); only
// `region` of it when given.
bool convertYuv420(const AVFrame& frame, QImage& image, std::optional<QRect> region = std::nullopt) {
  const Yuv420Planes planes{frame.data[0],     frame.data[1],     frame.data[2], frame.linesize[0],
                            frame.linesize[1], frame.linesize[2], frame.width,   frame.height};
  const QRect rows = region.value_or(QRect(0, 0, frame.width, frame.height));
  return yuv420ToBgra(planes, isBT2020(frame) ? YuvMatrix::bt2020 : YuvMatrix::bt709, isFullRange(frame),
                      image.bits(), image.bytesPerLine(), rows.top(), rows.bottom() + 1, rows.left(),
                      rows.right() + 1);
}

}  // namespace

QImage MovieReader::picture(const AVFrame& planes, FrameBufferPool& pool, std::optional<QRect> region) {
  QImage image = pool.take(QSize(planes.width, planes.height));
  if (image.isNull() || !convertYuv420(planes, image, region)) return {};
  return image;
}

int MovieReader::audioChannels(int track) const {
  if (track < 0 || track >= int(d_->audioStreams.size())) return 0;
  return d_->format->streams[d_->audioStreams[track]]->codecpar->ch_layout.nb_channels;
}

VideoColorTags MovieReader::videoTags() const {
  if (d_->videoStream < 0) return {};
  const AVCodecParameters* p = d_->format->streams[d_->videoStream]->codecpar;
  return {int(p->color_primaries), int(p->color_trc), int(p->color_space), false};
}

std::optional<MovieReader::Frame> MovieReader::nextFrame() {
  State& d = *d_;
  if (!d.video) return std::nullopt;
  if (d.lookahead) {
    auto held = std::move(d.lookahead);
    d.lookahead.reset();
    return held;
  }
  AVFormatContext* format = d.format.get();
  AVFrame* decoded = d.frame.get();
  while (true) {
    const int received = avcodec_receive_frame(d.video.get(), decoded);
    if (received == 0) break;
    if (received == AVERROR_EOF || (received != AVERROR(EAGAIN))) return std::nullopt;
    if (d.drained) return std::nullopt;
    const int read = av_read_frame(format, d.packet.get());
    if (read < 0) {
      d.drained = true;
      avcodec_send_packet(d.video.get(), nullptr);
      continue;
    }
    if (d.packet->stream_index == d.videoStream) avcodec_send_packet(d.video.get(), d.packet.get());
    av_packet_unref(d.packet.get());
  }
  Frame out;
  const AVStream* stream = format->streams[d.videoStream];
  const std::int64_t pts = decoded->best_effort_timestamp != AV_NOPTS_VALUE ? decoded->best_effort_timestamp : decoded->pts;
  out.time = pts == AV_NOPTS_VALUE ? 0 : double(pts - (stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0)) *
                                             av_q2d(stream->time_base);
  out.tags = {int(decoded->color_primaries), int(decoded->color_trc), int(decoded->colorspace),
              av_frame_get_side_data(decoded, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA) != nullptr ||
                  av_frame_get_side_data(decoded, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL) != nullptr};
  const int w = decoded->width, h = decoded->height;
  const bool hdr = VideoHDR::isHDRTransfer(decoded->color_trc);
  const auto source = AVPixelFormat(decoded->format);
  const bool bt2020 = isBT2020(*decoded);
  const bool fullRange = isFullRange(*decoded);
  const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(source);
  out.opaque = described && !(described->flags & AV_PIX_FMT_FLAG_ALPHA);
  const bool yuv420 = !hdr && (source == AV_PIX_FMT_YUV420P || source == AV_PIX_FMT_YUVJ420P);
  const bool passes = !bt2020 && !fullRange && source == AV_PIX_FMT_YUV420P && QSize(w, h) == d.planesSize;
  if ((passes || (d.planesToDraw && yuv420 && w % 2 == 0 && h % 2 == 0)) && !hdr && decoded->buf[0]) {
    out.planes = referenced(*decoded);
    if (!out.planes) return std::nullopt;
    return out;
  }
  if (yuv420) {
    QImage image = d.pictures.take(QSize(w, h));
    if (image.isNull()) return std::nullopt;
    if (convertYuv420(*decoded, image)) {
      out.image = std::move(image);
      return out;
    }
  }
  const AVPixelFormat target = hdr ? AV_PIX_FMT_RGB48LE : AV_PIX_FMT_BGRA;
  d.scaler = sws_getCachedContext(d.scaler, w, h, source, w, h, target, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr,
                                  nullptr, nullptr);
  if (!d.scaler) return std::nullopt;
  const int matrix = bt2020 ? SWS_CS_BT2020 : SWS_CS_ITU709;
  sws_setColorspaceDetails(d.scaler, sws_getCoefficients(matrix), fullRange,
                           sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  if (!hdr) {
    // The scaler writes BGRA straight into the picture, whose rows are padded to 64 bytes: its fast paths want
    // aligned strides.
    QImage image = d.pictures.take(QSize(w, h));
    if (image.isNull()) return std::nullopt;
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(d.scaler, decoded->data, decoded->linesize, 0, h, planes, strides);
    // Its alpha is straight; the picture's is premultiplied.
    if (!out.opaque)
      for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = qPremultiply(row[x]);
      }
    out.image = std::move(image);
    return out;
  }
  // HDR: 16-bit RGB in BT.2020 with the PQ or HLG curve, to linear light, to BT.709 primaries, tone-mapped, sRGB.
  const int stride = (w * 6 + 63) / 64 * 64;
  std::vector<std::uint8_t>& wide = d.wide;
  wide.resize(std::size_t(stride) * h);
  uint8_t* planes[4] = {wide.data(), nullptr, nullptr, nullptr};
  int strides[4] = {stride, 0, 0, 0};
  sws_scale(d.scaler, decoded->data, decoded->linesize, 0, h, planes, strides);
  if (!d.pqReady) {
    const bool pq = decoded->color_trc == AVCOL_TRC_SMPTE2084;
    for (std::size_t i = 0; i < d.pqTable.size(); ++i)
      d.pqTable[i] = pq ? pqToLinear(float(i) / 65535) : hlgToLinear(float(i) / 65535);
    d.pqReady = true;
  }
  static constexpr double toBT709[3][3] = {{1.6605, -0.5876, -0.0728}, {-0.1246, 1.1329, -0.0083},
                                            {-0.0182, -0.1006, 1.1187}};
  const SrgbEncoder& encoded = srgbEncoder();
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y) {
    const auto* in = reinterpret_cast<const std::uint16_t*>(wide.data() + std::size_t(y) * stride);
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const float r = d.pqTable[in[x * 3]], g = d.pqTable[in[x * 3 + 1]], b = d.pqTable[in[x * 3 + 2]];
      std::uint8_t c[3];
      for (int k = 0; k < 3; ++k)
        c[k] = encoded(VideoHDR::toneMapped(float(toBT709[k][0] * r + toBT709[k][1] * g + toBT709[k][2] * b)));
      row[x] = qRgb(c[0], c[1], c[2]);
    }
  }
  out.image = std::move(image);
  return out;
}

std::optional<MovieReader::Frame> MovieReader::frame(double seconds) {
  State& d = *d_;
  if (!d.video) return std::nullopt;
  const AVStream* stream = d.format->streams[d.videoStream];
  const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  const auto target = start + std::int64_t(std::max(seconds, 0.0) / av_q2d(stream->time_base));
  if (av_seek_frame(d.format.get(), d.videoStream, target, AVSEEK_FLAG_BACKWARD) < 0) return std::nullopt;
  avcodec_flush_buffers(d.video.get());
  d.drained = false;
  d.lookahead.reset();
  std::optional<Frame> shown;
  const double slack = frameTimeSlack();
  while (auto next = nextFrame()) {
    if (next->time > seconds + slack && shown) {
      d.lookahead = std::move(next);
      break;
    }
    shown = std::move(next);
  }
  return shown;
}

double MovieReader::frameTimeSlack() const {
  const State& d = *d_;
  return d.video ? av_q2d(d.format->streams[d.videoStream]->time_base) / 2 : 0;
}

using MoviePacket = std::unique_ptr<AVPacket, MoviePacketFreer>;

// The file handle that the audio tracks read from it share: a packet of another track waits in that track's queue
// until it asks.
struct MovieAudioSource {
  std::unique_ptr<AVFormatContext, MovieFormatCloser> format;
  std::map<int, std::deque<MoviePacket>> waiting;  // by stream index, for the tracks still read
  bool ended = false;

  // The next packet of stream `index`; none at the end of the file or when it cannot be read further.
  MoviePacket next(int index) {
    if (auto& queue = waiting[index]; !queue.empty()) {
      MoviePacket packet = std::move(queue.front());
      queue.pop_front();
      return packet;
    }
    while (!ended) {
      MoviePacket packet(av_packet_alloc());
      if (!packet || av_read_frame(format.get(), packet.get()) < 0) {
        ended = true;
        break;
      }
      if (packet->stream_index == index) return packet;
      if (auto other = waiting.find(packet->stream_index); other != waiting.end())
        other->second.push_back(std::move(packet));
    }
    return nullptr;
  }

  void release(int index) {
    waiting.erase(index);
    format->streams[index]->discard = AVDISCARD_ALL;
  }
};

struct MovieReader::AudioStream::State {
  std::shared_ptr<MovieAudioSource> source;
  int index = -1;
  std::unique_ptr<AVCodecContext, MovieCodecCloser> decoder;
  SwrContext* resampler = nullptr;
  std::unique_ptr<AVFrame, MovieFrameFreer> frame{av_frame_alloc()};
  std::vector<float> out;
  int channels = 0;
  int rate = 48000;
  AVRational timeBase{1, 1};
  double origin = 0;  // the movie's start, in the stream's seconds
  double time = std::numeric_limits<double>::quiet_NaN();
  bool flushing = false, ended = false, failed = false;

  ~State() {
    swr_free(&resampler);
    if (source) source->release(index);
  }

  // Resamples one decoded piece into `out` (none: what the resampler still holds); false when nothing came out.
  bool convert(const uint8_t** data, int count) {
    const int room = swr_get_out_samples(resampler, count);
    if (room <= 0) return false;
    out.resize(std::size_t(room) * channels);
    auto* target = reinterpret_cast<uint8_t*>(out.data());
    const int made = swr_convert(resampler, &target, room, data, count);
    if (made <= 0) return false;
    out.resize(std::size_t(made) * channels);
    return true;
  }
};

MovieReader::AudioStream::AudioStream() : d_(std::make_unique<State>()) {}
MovieReader::AudioStream::~AudioStream() = default;

int MovieReader::AudioStream::channels() const { return d_->channels; }

bool MovieReader::AudioStream::failed() const { return d_->failed; }

double MovieReader::AudioStream::time() const { return d_->time; }

std::int64_t MovieReader::AudioStream::placed(std::int64_t counted) const {
  if (!std::isfinite(d_->time)) return counted;
  const auto at = std::int64_t(std::llround(d_->time * d_->rate));
  return at > counted + d_->rate / 100 ? at : counted;
}

std::span<const float> MovieReader::AudioStream::next() {
  State& d = *d_;
  while (!d.ended) {
    const int received = avcodec_receive_frame(d.decoder.get(), d.frame.get());
    if (received == 0) {
      // What the resampler still holds comes out first, so the piece starts that much earlier.
      const std::int64_t pts = d.frame->best_effort_timestamp != AV_NOPTS_VALUE ? d.frame->best_effort_timestamp
                                                                                : d.frame->pts;
      d.time = pts == AV_NOPTS_VALUE ? std::numeric_limits<double>::quiet_NaN()
                                     : double(pts) * av_q2d(d.timeBase) - d.origin -
                                           double(swr_get_delay(d.resampler, d.rate)) / d.rate;
      if (d.convert(const_cast<const uint8_t**>(d.frame->extended_data), d.frame->nb_samples)) return d.out;
      continue;
    }
    if (received != AVERROR_EOF && received != AVERROR(EAGAIN)) {
      d.ended = d.failed = true;
      break;
    }
    if (received == AVERROR_EOF || d.flushing) {
      d.ended = true;
      d.time = std::numeric_limits<double>::quiet_NaN();
      if (d.convert(nullptr, 0)) return d.out;
      break;
    }
    const MoviePacket packet = d.source->next(d.index);
    d.flushing = !packet;
    avcodec_send_packet(d.decoder.get(), packet.get());
  }
  return {};
}

std::vector<std::unique_ptr<MovieReader::AudioStream>> MovieReader::openAudio(
    const std::filesystem::path& file, const std::vector<int>& tracks, const std::function<int(int)>& channels,
    int sampleRate, double seconds) {
  std::vector<std::unique_ptr<AudioStream>> streams(tracks.size());
  auto source = std::make_shared<MovieAudioSource>();
  {
    AVFormatContext* raw = nullptr;
    if (openInput(&raw, file) < 0) return streams;
    source->format.reset(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) return streams;
  }
  AVFormatContext* format = source->format.get();
  std::vector<int> audio;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    format->streams[i]->discard = AVDISCARD_ALL;
    if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) audio.push_back(int(i));
  }
  for (std::size_t k = 0; k < tracks.size(); ++k) {
    const int track = tracks[k];
    if (track < 0 || track >= int(audio.size()) || source->waiting.contains(audio[std::size_t(track)])) continue;
    std::unique_ptr<AudioStream> stream(new AudioStream);
    AudioStream::State& s = *stream->d_;
    s.index = audio[std::size_t(track)];
    const AVStream* av = format->streams[s.index];
    s.channels = channels(av->codecpar->ch_layout.nb_channels);
    s.decoder = openDecoder(av);
    if (s.channels < 1 || !s.decoder || !s.frame) continue;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, s.channels);
    s.rate = sampleRate;
    s.timeBase = av->time_base;
    s.origin = format->start_time != AV_NOPTS_VALUE ? double(format->start_time) / AV_TIME_BASE : 0;
    if (swr_alloc_set_opts2(&s.resampler, &layout, AV_SAMPLE_FMT_FLT, sampleRate, &s.decoder->ch_layout,
                            s.decoder->sample_fmt, s.decoder->sample_rate, 0, nullptr) < 0 ||
        swr_init(s.resampler) < 0)
      continue;
    format->streams[s.index]->discard = AVDISCARD_DEFAULT;
    source->waiting[s.index];
    s.source = source;
    streams[k] = std::move(stream);
  }
  if (seconds > 0) {
    // A failed seek reads from the start, which only costs time.
    const double origin = format->start_time != AV_NOPTS_VALUE ? double(format->start_time) / AV_TIME_BASE : 0;
    const auto target = std::int64_t((seconds + origin) * AV_TIME_BASE);
    avformat_seek_file(format, -1, std::numeric_limits<std::int64_t>::min(), target, target, 0);
  }
  return streams;
}

bool MovieReader::readAudio(int track, int channels, const std::function<bool(const float*, std::size_t)>& sink) {
  if (track < 0 || track >= int(d_->audioStreams.size()) || channels < 1) return false;
  const auto streams = openAudio(d_->file, {track}, [channels](int) { return channels; });
  if (!streams.front()) return false;
  AudioStream& stream = *streams.front();
  std::int64_t counted = 0;
  std::vector<float> silence;
  for (auto piece = stream.next(); !piece.empty(); piece = stream.next()) {
    for (std::int64_t gap = stream.placed(counted) - counted; gap > 0;) {
      const std::int64_t part = std::min<std::int64_t>(gap, 48000);
      silence.assign(std::size_t(part * channels), 0.0f);
      if (!sink(silence.data(), std::size_t(part))) return true;
      counted += part;
      gap -= part;
    }
    const auto frames = piece.size() / std::size_t(channels);
    if (!sink(piece.data(), frames)) return true;
    counted += std::int64_t(frames);
  }
  return !stream.failed();
}

}  // namespace pictavo
