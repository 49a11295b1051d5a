#include "recording/session/recording_recovery.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <memory>

namespace pictavo::RecordingRecovery {
namespace {

using RecoveryClock = std::chrono::steady_clock;

// The time limit of one probe or remux, or an earlier stop.
struct RecoveryDeadline {
  RecoveryClock::time_point at;
  const StopFlag* stop = nullptr;
  bool passed() const { return (stop && stop->load()) || RecoveryClock::now() >= at; }
};

// FFmpeg asks this during every blocking read or write; a nonzero answer makes the call give up.
int recoveryInterrupt(void* opaque) { return static_cast<const RecoveryDeadline*>(opaque)->passed() ? 1 : 0; }

struct RecoveryInputCloser {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using RecoveryInput = std::unique_ptr<AVFormatContext, RecoveryInputCloser>;

struct RecoveryOutputCloser {
  void operator()(AVFormatContext* context) const {
    if (!context) return;
    if (context->pb) avio_closep(&context->pb);
    avformat_free_context(context);
  }
};
using RecoveryOutput = std::unique_ptr<AVFormatContext, RecoveryOutputCloser>;

struct RecoveryPacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

RecoveryInput recoveryOpen(const std::filesystem::path& url, RecoveryDeadline& deadline) {
  AVFormatContext* context = avformat_alloc_context();
  if (!context) return nullptr;
  context->interrupt_callback = {&recoveryInterrupt, &deadline};
  if (avformat_open_input(&context, url.c_str(), nullptr, nullptr) < 0) return nullptr;  // frees on failure
  RecoveryInput input(context);
  if (avformat_find_stream_info(context, nullptr) < 0) return nullptr;
  return input;
}

// A cut fragmented movie may state no duration: the last sample's end then gives it.
double recoveryScannedDuration(AVFormatContext* context, int videoIndex, RecoveryDeadline& deadline) {
  std::unique_ptr<AVPacket, RecoveryPacketFree> packet(av_packet_alloc());
  if (!packet) return 0;
  const AVStream* stream = context->streams[videoIndex];
  std::int64_t first = AV_NOPTS_VALUE;
  std::int64_t end = AV_NOPTS_VALUE;
  while (!deadline.passed() && av_read_frame(context, packet.get()) >= 0) {
    if (packet->stream_index == videoIndex && packet->pts != AV_NOPTS_VALUE) {
      if (first == AV_NOPTS_VALUE || packet->pts < first) first = packet->pts;
      const std::int64_t packetEnd = packet->pts + std::max<std::int64_t>(packet->duration, 0);
      if (end == AV_NOPTS_VALUE || packetEnd > end) end = packetEnd;
    }
    av_packet_unref(packet.get());
  }
  if (deadline.passed() || first == AV_NOPTS_VALUE) return 0;
  return double(end - first) * av_q2d(stream->time_base);
}

}  // namespace

std::optional<Media> probe(const std::filesystem::path& movie, std::chrono::milliseconds limit, const StopFlag* stop) {
  RecoveryDeadline deadline{RecoveryClock::now() + limit, stop};
  RecoveryInput input = recoveryOpen(movie, deadline);
  if (!input) return std::nullopt;
  const int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (video < 0) return std::nullopt;
  Media media;
  const AVCodecParameters* parameters = input->streams[video]->codecpar;
  media.pixelSize = QSizeF(std::max(parameters->width, 0), std::max(parameters->height, 0));
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) ++media.audioTracks;
  }
  if (input->duration != AV_NOPTS_VALUE && input->duration > 0) {
    media.duration = double(input->duration) / AV_TIME_BASE;
  } else {
    media.duration = recoveryScannedDuration(input.get(), video, deadline);
  }
  if (!(media.duration > 0) || deadline.passed()) return std::nullopt;
  return media;
}

bool remux(const std::filesystem::path& source, const std::filesystem::path& destination,
           std::chrono::milliseconds limit, const StopFlag* stop) {
  RecoveryDeadline deadline{RecoveryClock::now() + limit, stop};
  RecoveryInput input = recoveryOpen(source, deadline);
  if (!input) return false;

  AVFormatContext* raw = nullptr;
  if (avformat_alloc_output_context2(&raw, nullptr, "mp4", destination.c_str()) < 0 || !raw) return false;
  RecoveryOutput output(raw);
  output->interrupt_callback = {&recoveryInterrupt, &deadline};
  std::vector<int> mapping(input->nb_streams, -1);
  int next = 0;
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVCodecParameters* parameters = input->streams[i]->codecpar;
    if (parameters->codec_type != AVMEDIA_TYPE_VIDEO && parameters->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (!stream || avcodec_parameters_copy(stream->codecpar, parameters) < 0) return false;
    stream->codecpar->codec_tag = 0;
    stream->time_base = input->streams[i]->time_base;
    // Track titles name the audio roles; they must survive the copy.
    av_dict_copy(&stream->metadata, input->streams[i]->metadata, 0);
    stream->disposition = input->streams[i]->disposition;
    mapping[i] = next++;
  }
  if (next == 0) return false;
  if (avio_open2(&output->pb, destination.c_str(), AVIO_FLAG_WRITE, &output->interrupt_callback, nullptr) < 0) {
    return false;
  }
  AVDictionary* options = nullptr;
  av_dict_set(&options, "movflags", "+faststart", 0);
  const int header = avformat_write_header(output.get(), &options);
  av_dict_free(&options);
  if (header < 0) return false;

  std::unique_ptr<AVPacket, RecoveryPacketFree> packet(av_packet_alloc());
  if (!packet) return false;
  int written = 0;
  for (;;) {
    const int read = av_read_frame(input.get(), packet.get());
    // A movie cut short ends in damage rather than at a clean end: both end the copy.
    if (read < 0) break;
    const int index = packet->stream_index;
    if (index < 0 || unsigned(index) >= mapping.size() || mapping[index] < 0) {
      av_packet_unref(packet.get());
      continue;
    }
    AVStream* out = output->streams[mapping[index]];
    av_packet_rescale_ts(packet.get(), input->streams[index]->time_base, out->time_base);
    packet->stream_index = mapping[index];
    packet->pos = -1;
    if (av_interleaved_write_frame(output.get(), packet.get()) < 0) return false;
    ++written;
  }
  if (deadline.passed() || written == 0) return false;
  return av_write_trailer(output.get()) >= 0 && !deadline.passed();
}

Prober& prober() {
  static Prober installed = [](const std::filesystem::path& movie, const StopFlag* stop) {
    return probe(movie, probeLimit, stop);
  };
  return installed;
}

}  // namespace pictavo::RecordingRecovery
