#include "media/export/video_noise_reduction.h"

#include "foundation/l10n/l10n.h"
#include "media/export/audio_filter_graph.h"
#include "media/export/movie_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

namespace pictavo::VideoNoiseReduction {

namespace {

constexpr int voiceRate = 48000;
constexpr int chunkFrames = 4096;

VideoExportError notReduced() {
  return VideoExportError::failed(L10n::localized(QStringLiteral("The noise couldn't be reduced.")));
}

// AAC in an MPEG-4 audio file, fed any number of samples; the last frame may be short so that the file holds
// exactly what was written.
class VoiceFileWriter {
 public:
  ~VoiceFileWriter() {
    avcodec_free_context(&codec_);
    if (format_) {
      if (format_->pb) avio_closep(&format_->pb);
      avformat_free_context(format_);
    }
    av_packet_free(&packet_);
  }

  bool open(const std::filesystem::path& file) {
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac || avformat_alloc_output_context2(&format_, nullptr, "ipod", file.c_str()) < 0) return false;
    codec_ = avcodec_alloc_context3(aac);
    codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec_->sample_rate = voiceRate;
    av_channel_layout_default(&codec_->ch_layout, 1);
    codec_->bit_rate = 128000;
    codec_->time_base = {1, voiceRate};
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(codec_, aac, nullptr) < 0) return false;
    stream_ = avformat_new_stream(format_, nullptr);
    if (!stream_ || avcodec_parameters_from_context(stream_->codecpar, codec_) < 0) return false;
    stream_->time_base = codec_->time_base;
    packet_ = av_packet_alloc();
    return avio_open(&format_->pb, file.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(format_, nullptr) >= 0;
  }

  bool append(const float* samples, std::size_t count) {
    pending_.insert(pending_.end(), samples, samples + count);
    std::size_t used = 0;
    const auto size = std::size_t(codec_->frame_size);
    while (pending_.size() - used >= size) {
      if (!encode(pending_.data() + used, int(size))) return false;
      used += size;
    }
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(used));
    return true;
  }

  bool finish() {
    if (!pending_.empty() && !encode(pending_.data(), int(pending_.size()))) return false;
    pending_.clear();
    return send(nullptr) && av_write_trailer(format_) >= 0 && avio_closep(&format_->pb) >= 0;
  }

 private:
  bool encode(const float* samples, int count) {
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = voiceRate;
    av_channel_layout_default(&frame->ch_layout, 1);
    frame->nb_samples = count;
    frame->pts = written_;
    bool ok = av_frame_get_buffer(frame, 0) >= 0;
    if (ok) std::memcpy(frame->data[0], samples, std::size_t(count) * sizeof(float));
    ok = ok && send(frame);
    av_frame_free(&frame);
    written_ += count;
    return ok;
  }

  bool send(const AVFrame* frame) {
    if (avcodec_send_frame(codec_, frame) < 0) return false;
    int status;
    while ((status = avcodec_receive_packet(codec_, packet_)) >= 0) {
      av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      if (av_interleaved_write_frame(format_, packet_) < 0) return false;
    }
    return status == AVERROR(EAGAIN) || status == AVERROR_EOF;
  }

  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVStream* stream_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::vector<float> pending_;
  std::int64_t written_ = 0;
};

}  // namespace

std::expected<void, VideoExportError> run(const Job& job) {
  const VideoExportError unreadable =
      VideoExportError::failed(L10n::localized(QStringLiteral("The recording couldn't be read.")));
  if (job.frames < 1) return std::unexpected(VideoExportError::noVideo());
  auto reader = MovieReader::open(job.recording);
  if (!reader) return std::unexpected(reader.error());
  AudioFilterGraph graph;
  VoiceFileWriter writer;
  if (!AudioFilterGraph::exists("afftdn"))
    return std::unexpected(
        VideoExportError::failed(L10n::localized(QStringLiteral("Noise reduction isn't available on this computer."))));
  if (!graph.open("afftdn", {}, 1)) return std::unexpected(notReduced());
  if (!writer.open(job.output)) return std::unexpected(notReduced());

  std::int64_t written = 0, skip = latencyFrames;
  double reported = 0;
  bool failed = false, stopped = false;
  std::vector<float> filtered;
  auto drain = [&]() {
    filtered.clear();
    if (!graph.pull(filtered)) return false;
    std::size_t from = std::size_t(std::min<std::int64_t>(skip, std::int64_t(filtered.size())));
    skip -= std::int64_t(from);
    const auto n = std::min<std::int64_t>(std::int64_t(filtered.size() - from), job.frames - written);
    if (n > 0) {
      if (!writer.append(filtered.data() + from, std::size_t(n))) return false;
      written += n;
      const double f = double(written) / double(job.frames);
      if (job.progress && (written == job.frames || f - reported >= 0.01)) {
        job.progress(f);
        reported = f;
      }
    }
    return true;
  };
  auto feed = [&](const float* samples, std::size_t count) {
    for (std::size_t at = 0; at < count && written < job.frames; at += chunkFrames) {
      if (job.cancelled && job.cancelled()) {
        stopped = true;
        return false;
      }
      const int n = int(std::min<std::size_t>(chunkFrames, count - at));
      if (!graph.push(samples + at, n) || !drain()) {
        failed = true;
        return false;
      }
    }
    return written < job.frames;
  };
  if (!(*reader)->readAudio(job.microphoneTrack, 1, feed) && !stopped && !failed)
    return std::unexpected(unreadable);
  // Silence after the voice flushes the filter's tail until the file is as long as the recording.
  const std::vector<float> silence(chunkFrames, 0.0f);
  for (int guard = 0; !stopped && !failed && written < job.frames; ++guard) {
    if (guard > job.frames / chunkFrames + 16) failed = true;
    else feed(silence.data(), silence.size());
  }
  if (stopped) return std::unexpected(VideoExportError::cancelled());
  if (failed || !writer.finish()) return std::unexpected(notReduced());
  return {};
}

}  // namespace pictavo::VideoNoiseReduction
