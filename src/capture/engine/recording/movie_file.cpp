#include "capture/engine/recording/movie_file.h"

#include "capture/engine/recording/ffmpeg_error.h"
#include "capture/engine/recording/picture_converter.h"
#include "capture/engine/recording/recording_stage_times.h"
#include "capture/engine/recording/x264_frame_threads.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pictavo {

struct MovieFrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using MovieFramePtr = std::unique_ptr<AVFrame, MovieFrameFree>;

namespace {

constexpr int movieAudioRate = 48000;

AVSampleFormat movieSampleFormat(AudioBuffer::SampleFormat f) {
  switch (f) {
    case AudioBuffer::SampleFormat::float32: return AV_SAMPLE_FMT_FLT;
    case AudioBuffer::SampleFormat::int16: return AV_SAMPLE_FMT_S16;
    case AudioBuffer::SampleFormat::int32: return AV_SAMPLE_FMT_S32;
    case AudioBuffer::SampleFormat::float64: return AV_SAMPLE_FMT_DBL;
  }
  return AV_SAMPLE_FMT_FLT;
}

constexpr int moviePictureAlign = 64;

// BGRA to the track's format and size when they differ from the screen's (or for 10-bit pictures). The
// scaler's own threads were measured to gain nothing for this conversion.
SwsContext* movieScaler(QSize in, QSize out, AVPixelFormat format) {
  SwsContext* scaler = sws_getContext(in.width(), in.height(), AV_PIX_FMT_BGRA, out.width(), out.height(), format,
                                      SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!scaler) return nullptr;
  const int* matrix = sws_getCoefficients(format == AV_PIX_FMT_YUV420P ? SWS_CS_ITU709 : SWS_CS_BT2020);
  sws_setColorspaceDetails(scaler, sws_getCoefficients(SWS_CS_DEFAULT), 1, matrix, 0, 0, 1 << 16, 1 << 16);
  return scaler;
}

}  // namespace

// The encoders and the file on a thread of their own, fed in order, so that converting the next picture
// overlaps with encoding this one. A caller with too much work waiting waits for room: memory stays bounded
// and a slow encoder slows the grabs instead of queueing them.
class MovieEncodeThread {
 public:
  using Work = std::function<bool(QString* error)>;

  MovieEncodeThread() : thread_([this] { run(); }) {}
  ~MovieEncodeThread() { stop(false); }
  MovieEncodeThread(const MovieEncodeThread&) = delete;
  MovieEncodeThread& operator=(const MovieEncodeThread&) = delete;

  // False once some work failed (the reason in failure()) or after stop().
  bool post(Work work) {
    std::unique_lock lock(mutex_);
    if (queue_.size() >= kWaiting) {
      RecordingStageTimes::Scope waiting(RecordingStageTimes::Stage::queueWait);
      room_.wait(lock, [&] { return queue_.size() < kWaiting || failed_ || stopping_; });
    }
    if (failed_ || stopping_) return false;
    queue_.push_back(std::move(work));
    wake_.notify_one();
    return true;
  }

  // Runs the waiting work (`drains`) or drops it, and ends the thread; false when some work failed.
  bool stop(bool drains) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      if (!drains) queue_.clear();
    }
    wake_.notify_all();
    room_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    return !failed_;
  }

  // Whether a post now would not wait.
  bool hasRoom() const {
    std::lock_guard lock(mutex_);
    return queue_.size() < kWaiting;
  }

  QString failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
  }

 private:
  // Enough to ride out the encoder's stalls of a few frames (a key frame, a batch of B-frames at 4K) without the
  // grabs skipping slots: at 4K each is a 12 MB converted picture, beside the encoder's own 2 GB.
  static constexpr std::size_t kWaiting = 6;

  void run() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      Work work = std::move(queue_.front());
      queue_.pop_front();
      room_.notify_all();
      lock.unlock();
      QString error;
      const bool ok = work(&error);
      lock.lock();
      if (!ok) {
        failed_ = true;
        failure_ = error;
        queue_.clear();
        room_.notify_all();
      }
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable room_;
  std::deque<Work> queue_;
  bool stopping_ = false;
  bool failed_ = false;
  QString failure_;
  std::thread thread_;
};

struct MovieFile::Picture {
  MovieFramePtr frame;
};

struct MovieAudioTrack {
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  SwrContext* resampler = nullptr;
  AVSampleFormat inFormat = AV_SAMPLE_FMT_NONE;
  int inRate = 0;
  int inChannels = 0;
  AVAudioFifo* fifo = nullptr;
  std::int64_t nextSample = 0;  // pts of the first sample in the fifo
  bool anchored = false;        // whether any sound came: a track without sound stays empty
};

struct MovieFile::State {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVStream* videoStream = nullptr;
  SwsContext* scaler = nullptr;
  QSize scalerInput;
  std::unique_ptr<PictureConverter> converter;
  // Converted pictures reuse these buffers once the encoder has taken its copy.
  AVBufferPool* pictures = nullptr;
  AVPixelFormat pixelFormat = AV_PIX_FMT_YUV420P;
  std::vector<MovieAudioTrack> audio;
  AVPacket* packet = nullptr;
  bool headerWritten = false;
  bool closed = false;
  std::unique_ptr<MovieEncodeThread> encoder;

  ~State() {
    encoder.reset();  // before the encoders it uses go
    for (auto& a : audio) {
      avcodec_free_context(&a.codec);
      swr_free(&a.resampler);
      if (a.fifo) av_audio_fifo_free(a.fifo);
    }
    avcodec_free_context(&video);
    sws_freeContext(scaler);
    av_buffer_pool_uninit(&pictures);
    av_packet_free(&packet);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }
};

std::expected<std::unique_ptr<MovieFile>, QString> MovieFile::create(const std::filesystem::path& url,
                                                                     const Video& video,
                                                                     const std::vector<Audio>& audio) {
  std::unique_ptr<MovieFile> file(new MovieFile);
  file->d_ = std::make_unique<State>();
  State& d = *file->d_;
  const std::string path = url.string();
  int rc = avformat_alloc_output_context2(&d.format, nullptr, "mp4", path.c_str());
  if (rc < 0 || !d.format) return std::unexpected(ffmpegErrorText(rc));
  d.packet = av_packet_alloc();

  // Video track.
  const bool hevc = video.codec == VideoCodec::hevc;
  const AVCodec* encoder = avcodec_find_encoder_by_name(hevc ? "libx265" : "libx264");
  if (!encoder) return std::unexpected(ScreenRecorderError::cannotEncode());
  d.video = avcodec_alloc_context3(encoder);
  d.videoStream = avformat_new_stream(d.format, nullptr);
  if (!d.video || !d.videoStream) return std::unexpected(ScreenRecorderError::cannotEncode());
  AVCodecContext* v = d.video;
  v->width = video.size.width();
  v->height = video.size.height();
  v->time_base = AVRational{1, std::max(video.timeBase, 1)};
  v->framerate = AVRational{std::max(video.framesPerSecond, 1), 1};
  v->gop_size = std::max(video.keyFrameInterval, 1);
  v->bit_rate = video.bitRate;
  v->max_b_frames = video.reordersFrames ? reorderedFrames : 0;
  d.pixelFormat = video.hdr ? AV_PIX_FMT_YUV420P10LE : AV_PIX_FMT_YUV420P;
  v->pix_fmt = d.pixelFormat;
  v->color_range = AVCOL_RANGE_MPEG;
  if (video.hdr) {
    v->color_primaries = AVCOL_PRI_BT2020;
    v->color_trc = AVCOL_TRC_SMPTE2084;
    v->colorspace = AVCOL_SPC_BT2020_NCL;
  } else {
    v->color_primaries = AVCOL_PRI_BT709;
    v->color_trc = AVCOL_TRC_BT709;
    v->colorspace = AVCOL_SPC_BT709;
  }
  if (d.format->oformat->flags & AVFMT_GLOBALHEADER) v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* codecOptions = nullptr;
  // Real time comes first: the faster presets keep up with large screens on a software encoder.
  const double pixelRate = double(v->width) * v->height * std::max(video.framesPerSecond, 1);
  if (hevc) {
    av_dict_set(&codecOptions, "preset", "ultrafast", 0);
    av_dict_set(&codecOptions, "x265-params", "log-level=error", 0);
    if (video.hdr) av_dict_set(&codecOptions, "profile", "main10", 0);
  } else {
    // A reordered H.264 movie is the intermediate the editor encodes again: its speed counts, not its size.
    const bool fast = pixelRate > 1920.0 * 1080 * 30 || video.reordersFrames;
    av_dict_set(&codecOptions, "preset", fast ? "superfast" : "veryfast", 0);
    av_dict_set(&codecOptions, "profile", "high", 0);
    // Above 1080p the library's count lost slots on four loaded cores, its threads waiting behind a frame late
    // for its share of the cores; at 1080p that count keeps every frame.
    if (const int threads = double(v->width) * v->height > 1920.0 * 1080 ? x264FrameThreads(video.size) : 0; threads > 0)
      v->thread_count = threads;
  }
  rc = avcodec_open2(v, encoder, &codecOptions);
  av_dict_free(&codecOptions);
  if (rc < 0) return std::unexpected(ScreenRecorderError::cannotEncode());
  avcodec_parameters_from_context(d.videoStream->codecpar, v);
  d.videoStream->time_base = v->time_base;
  d.videoStream->avg_frame_rate = v->framerate;
  if (hevc) d.videoStream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');

  // Audio tracks; one that cannot be made is left out.
  for (const Audio& a : audio) {
    MovieAudioTrack track;
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (aac) track.codec = avcodec_alloc_context3(aac);
    if (track.codec) {
      track.codec->sample_rate = movieAudioRate;
      track.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
      av_channel_layout_default(&track.codec->ch_layout, a.channels);
      track.codec->bit_rate = a.bitRate;
      track.codec->time_base = AVRational{1, movieAudioRate};
      if (d.format->oformat->flags & AVFMT_GLOBALHEADER) track.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (track.codec && avcodec_open2(track.codec, aac, nullptr) >= 0 &&
        (track.stream = avformat_new_stream(d.format, nullptr))) {
      avcodec_parameters_from_context(track.stream->codecpar, track.codec);
      track.stream->time_base = track.codec->time_base;
      const QByteArray title = a.title.toUtf8();
      av_dict_set(&track.stream->metadata, "title", title.constData(), 0);
      av_dict_set(&track.stream->metadata, "handler_name", title.constData(), 0);
      track.fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, a.channels, 4096);
    } else {
      avcodec_free_context(&track.codec);
    }
    d.audio.push_back(track);  // a left-out track keeps its index with no codec
  }

  // The AAC priming samples sit before zero through the edit list instead of moving every track later.
  d.format->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
  // Each finished fragment reaches the file at once, so a process that dies keeps what it recorded.
  d.format->flush_packets = 1;
  rc = avio_open(&d.format->pb, path.c_str(), AVIO_FLAG_WRITE);
  if (rc < 0) return std::unexpected(ffmpegErrorText(rc));
  AVDictionary* muxOptions = nullptr;
  // The header waits for the first fragment, so its edit lists can hold the encoders' delays: without them the
  // reordered picture would start frames after the sound.
  av_dict_set(&muxOptions, "movflags", "empty_moov+delay_moov+default_base_moof+frag_keyframe", 0);
  av_dict_set(&muxOptions, "frag_duration", "2000000", 0);
  rc = avformat_write_header(d.format, &muxOptions);
  av_dict_free(&muxOptions);
  if (rc < 0) return std::unexpected(ffmpegErrorText(rc));
  d.headerWritten = true;
  d.encoder = std::make_unique<MovieEncodeThread>();
  return file;
}

MovieFile::~MovieFile() { abandon(); }

std::shared_ptr<MovieFile::Picture> MovieFile::convert(const QImage& source) {
  if (!d_ || d_->closed || source.isNull()) return nullptr;
  QImage image = source;
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 &&
      image.format() != QImage::Format_ARGB32_Premultiplied) {
    image = image.convertToFormat(QImage::Format_RGB32);
  }
  State& d = *d_;
  const bool direct = d.pixelFormat == AV_PIX_FMT_YUV420P && image.width() == d.video->width &&
                      image.height() == d.video->height && PictureConverter::handles(image.width(), image.height());
  if (direct && !d.converter) {
    // About one thread per two million pixels keeps a 4K frame well inside a 60th of a second.
    const int threads = std::clamp(int(double(image.width()) * image.height() / 2e6), 1, 4);
    d.converter = std::make_unique<PictureConverter>(threads);
  }
  if (!direct && (!d.scaler || d.scalerInput != image.size())) {
    sws_freeContext(d.scaler);
    d.scaler = movieScaler(image.size(), QSize(d.video->width, d.video->height), d.pixelFormat);
    if (!d.scaler) return nullptr;
    d.scalerInput = image.size();
  }
  if (!d.pictures) {
    const int size = av_image_get_buffer_size(d.pixelFormat, d.video->width, d.video->height, moviePictureAlign);
    if (size <= 0) return nullptr;
    d.pictures = av_buffer_pool_init(size_t(size), nullptr);
    if (!d.pictures) return nullptr;
  }
  auto picture = std::make_shared<Picture>();
  picture->frame.reset(av_frame_alloc());
  AVFrame* f = picture->frame.get();
  if (!f) return nullptr;
  f->format = d.pixelFormat;
  f->width = d.video->width;
  f->height = d.video->height;
  f->buf[0] = av_buffer_pool_get(d.pictures);
  if (!f->buf[0] || av_image_fill_arrays(f->data, f->linesize, f->buf[0]->data, d.pixelFormat, f->width, f->height,
                                         moviePictureAlign) < 0) {
    return nullptr;
  }
  if (direct) {
    d.converter->convert(image.constBits(), int(image.bytesPerLine()), image.width(), image.height(),
                         {{f->data[0], f->data[1], f->data[2]}, {f->linesize[0], f->linesize[1], f->linesize[2]}});
    return picture;
  }
  const uint8_t* src[] = {image.constBits()};
  const int srcStride[] = {static_cast<int>(image.bytesPerLine())};
  sws_scale(d.scaler, src, srcStride, 0, image.height(), f->data, f->linesize);
  return picture;
}

namespace {

// Sends one frame (or the flush) and writes every packet that comes out.
bool movieEncode(AVFormatContext* format, AVCodecContext* codec, AVStream* stream, AVPacket* packet,
                 const AVFrame* frame, QString* error) {
  int rc = avcodec_send_frame(codec, frame);
  if (rc < 0 && rc != AVERROR_EOF) {
    *error = ffmpegErrorText(rc);
    return false;
  }
  while (true) {
    rc = avcodec_receive_packet(codec, packet);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0) {
      *error = ffmpegErrorText(rc);
      return false;
    }
    if (packet->duration == 0 && codec->codec_type == AVMEDIA_TYPE_VIDEO) packet->duration = 1;
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    rc = av_write_frame(format, packet);
    av_packet_unref(packet);
    if (rc < 0) {
      *error = ffmpegErrorText(rc);
      return false;
    }
  }
}

}  // namespace

bool MovieFile::writeVideo(const std::shared_ptr<Picture>& picture, std::int64_t ticks) {
  if (!d_ || d_->closed || !picture) return false;
  MovieFramePtr frame(av_frame_clone(picture->frame.get()));
  if (!frame) return false;
  frame->pts = ticks;
  State* d = d_.get();
  const bool posted = d->encoder->post([d, frame = std::shared_ptr<AVFrame>(frame.release(), MovieFrameFree())](QString* error) {
    RecordingStageTimes::Scope timing(RecordingStageTimes::Stage::encode);
    return movieEncode(d->format, d->video, d->videoStream, d->packet, frame.get(), error);
  });
  if (!posted) error_ = d->encoder->failure();
  return posted;
}

namespace {

// System audio is stamped when it will be heard, up to its sink's latency after it was read: the last second
// stays queued until the end, so that the end can cut what would be heard only after the picture's last frame.
constexpr int movieAudioHeldBack = movieAudioRate;

bool movieDrainAudio(AVFormatContext* format, MovieAudioTrack& t, AVPacket* packet, bool all, QString* error) {
  const int frameSize = t.codec->frame_size > 0 ? t.codec->frame_size : 1024;
  while (av_audio_fifo_size(t.fifo) >= frameSize + movieAudioHeldBack || (all && av_audio_fifo_size(t.fifo) > 0)) {
    const int n = std::min(frameSize, av_audio_fifo_size(t.fifo));
    MovieFramePtr frame(av_frame_alloc());
    frame->nb_samples = n;
    frame->format = t.codec->sample_fmt;
    frame->sample_rate = t.codec->sample_rate;
    av_channel_layout_copy(&frame->ch_layout, &t.codec->ch_layout);
    if (av_frame_get_buffer(frame.get(), 0) < 0) return false;
    av_audio_fifo_read(t.fifo, reinterpret_cast<void**>(frame->data), n);
    frame->pts = t.nextSample;
    t.nextSample += n;
    if (!movieEncode(format, t.codec, t.stream, packet, frame.get(), error)) return false;
  }
  return true;
}

// Queues `count` samples of silence, encoding as it goes so that a long gap never piles up in memory.
bool movieQueueSilence(AVFormatContext* format, MovieAudioTrack& t, AVPacket* packet, std::int64_t count,
                       QString* error) {
  constexpr int block = movieAudioRate / 10;
  MovieFramePtr silence(av_frame_alloc());
  silence->nb_samples = block;
  silence->format = AV_SAMPLE_FMT_FLTP;
  av_channel_layout_copy(&silence->ch_layout, &t.codec->ch_layout);
  if (av_frame_get_buffer(silence.get(), 0) < 0) return false;
  av_samples_set_silence(silence->data, 0, block, t.codec->ch_layout.nb_channels, AV_SAMPLE_FMT_FLTP);
  while (count > 0) {
    const int n = int(std::min<std::int64_t>(count, block));
    if (av_audio_fifo_write(t.fifo, reinterpret_cast<void**>(silence->data), n) < n) return false;
    if (!movieDrainAudio(format, t, packet, false, error)) return false;
    count -= n;
  }
  return true;
}

}  // namespace

namespace {

// Resamples one buffer into the track's queue and encodes every full frame; on the encode thread.
bool movieWriteAudio(AVFormatContext* format, AVPacket* packet, MovieAudioTrack& t, const AudioBuffer& buffer,
                     std::int64_t sample, QString* error) {
  const AVSampleFormat inFormat = movieSampleFormat(buffer.format);
  if (!t.resampler || t.inFormat != inFormat || t.inRate != buffer.sampleRate || t.inChannels != buffer.channels) {
    swr_free(&t.resampler);
    AVChannelLayout inLayout;
    av_channel_layout_default(&inLayout, buffer.channels);
    if (swr_alloc_set_opts2(&t.resampler, &t.codec->ch_layout, AV_SAMPLE_FMT_FLTP, movieAudioRate, &inLayout,
                            inFormat, buffer.sampleRate, 0, nullptr) < 0 ||
        swr_init(t.resampler) < 0) {
      swr_free(&t.resampler);
      return false;
    }
    t.inFormat = inFormat;
    t.inRate = buffer.sampleRate;
    t.inChannels = buffer.channels;
  }
  // Every buffer keeps its place on the clock: sound that never arrived becomes silence, and a buffer that
  // overlaps what is written loses its overlap, so a loss never pulls later sound earlier. A few milliseconds
  // of jitter are joined instead, which would otherwise click.
  constexpr std::int64_t joined = movieAudioRate / 100;
  // The track starts with the picture even when its first sound comes later.
  int skipped = 0;
  t.anchored = true;
  {
    const std::int64_t expected = t.nextSample + av_audio_fifo_size(t.fifo);
    if (sample > expected + joined) {
      if (!movieQueueSilence(format, t, packet, sample - expected, error)) return false;
    } else if (sample < expected - joined) {
      const std::int64_t overlap = av_rescale(expected - sample, buffer.sampleRate, movieAudioRate);
      if (overlap >= buffer.frameCount()) return true;
      skipped = int(overlap);
    }
  }
  const int inFrames = buffer.frameCount() - skipped;
  const int outCapacity = swr_get_out_samples(t.resampler, inFrames);
  MovieFramePtr converted(av_frame_alloc());
  converted->nb_samples = std::max(outCapacity, 1);
  converted->format = AV_SAMPLE_FMT_FLTP;
  av_channel_layout_copy(&converted->ch_layout, &t.codec->ch_layout);
  if (av_frame_get_buffer(converted.get(), 0) < 0) return false;
  const uint8_t* in[] = {reinterpret_cast<const uint8_t*>(buffer.data.data()) +
                         std::size_t(skipped) * buffer.data.size() / std::size_t(buffer.frameCount())};
  const int got = swr_convert(t.resampler, converted->data, converted->nb_samples, in, inFrames);
  if (got < 0) return false;
  if (av_audio_fifo_write(t.fifo, reinterpret_cast<void**>(converted->data), got) < got) return false;
  return movieDrainAudio(format, t, packet, false, error);
}

}  // namespace

bool MovieFile::writeAudio(int index, const AudioBuffer& buffer, std::int64_t sample) {
  if (!d_ || d_->closed || index < 0 || index >= int(d_->audio.size())) return false;
  if (!d_->audio[index].codec) return false;
  State* d = d_.get();
  const bool posted = d->encoder->post([d, index, buffer, sample](QString* error) {
    return movieWriteAudio(d->format, d->packet, d->audio[index], buffer, sample, error);
  });
  if (!posted) error_ = d->encoder->failure();
  return posted;
}

bool MovieFile::hasRoom() const { return d_ && !d_->closed && d_->encoder->hasRoom(); }

bool MovieFile::hasAudioTrack(int track) const {
  return d_ && track >= 0 && track < int(d_->audio.size()) && d_->audio[track].codec;
}

bool MovieFile::finish(std::int64_t endTicks) {
  if (!d_ || d_->closed) return false;
  State& d = *d_;
  bool ok = d.encoder->stop(true);
  if (!ok) error_ = d.encoder->failure();
  ok = ok && movieEncode(d.format, d.video, d.videoStream, d.packet, nullptr, &error_);
  const std::int64_t endSample = av_rescale_q(endTicks, d.video->time_base, AVRational{1, movieAudioRate});
  for (auto& t : d.audio) {
    if (!t.codec || !t.anchored) continue;
    // Nothing of the sound may outlast the picture, and sound that never arrived before its end is silence.
    const std::int64_t room = endSample - t.nextSample;
    const int queued = av_audio_fifo_size(t.fifo);
    if (room > queued) ok = ok && movieQueueSilence(d.format, t, d.packet, room - queued, &error_);
    if (room < queued) {
      const int keep = int(std::max<std::int64_t>(room, 0));
      MovieFramePtr all(av_frame_alloc());
      all->nb_samples = queued;
      all->format = AV_SAMPLE_FMT_FLTP;
      av_channel_layout_copy(&all->ch_layout, &t.codec->ch_layout);
      if (av_frame_get_buffer(all.get(), 0) >= 0) {
        av_audio_fifo_read(t.fifo, reinterpret_cast<void**>(all->data), queued);
        av_audio_fifo_write(t.fifo, reinterpret_cast<void**>(all->data), keep);
      }
    }
    ok = ok && movieDrainAudio(d.format, t, d.packet, true, &error_);
    ok = ok && movieEncode(d.format, t.codec, t.stream, d.packet, nullptr, &error_);
  }
  const int rc = av_write_trailer(d.format);
  if (rc < 0 && ok) {
    error_ = ffmpegErrorText(rc);
    ok = false;
  }
  if (d.format->pb && d.format->pb->error < 0 && ok) {
    error_ = ffmpegErrorText(d.format->pb->error);
    ok = false;
  }
  d.closed = true;
  if (d.format->pb) avio_closep(&d.format->pb);
  return ok;
}

void MovieFile::abandon() {
  if (!d_ || d_->closed) return;
  d_->closed = true;
  if (d_->encoder) d_->encoder->stop(false);
  if (d_->format && d_->format->pb) {
    avio_flush(d_->format->pb);
    avio_closep(&d_->format->pb);
  }
}

}  // namespace pictavo
