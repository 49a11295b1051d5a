#include "media/export/audio_filter_graph.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <cstring>

namespace pictavo {

struct AudioFilterGraph::State {
  AVFilterGraph* graph = nullptr;
  AVFilterContext* source = nullptr;
  AVFilterContext* sink = nullptr;
  int channels = 1;
  std::int64_t pushed = 0;
  ~State() { avfilter_graph_free(&graph); }
};

AudioFilterGraph::AudioFilterGraph() : d_(std::make_unique<State>()) {}
AudioFilterGraph::~AudioFilterGraph() = default;

bool AudioFilterGraph::exists(const std::string& filter) { return avfilter_get_by_name(filter.c_str()) != nullptr; }

bool AudioFilterGraph::open(const std::string& filter, const std::string& options, int channels) {
  State& d = *d_;
  if (channels != 1 && channels != 2) return false;
  d.channels = channels;
  d.graph = avfilter_graph_alloc();
  if (!d.graph || !exists(filter)) return false;
  const std::string layout = channels == 1 ? "mono" : "stereo";
  const std::string args = "time_base=1/48000:sample_rate=48000:sample_fmt=flt:channel_layout=" + layout;
  AVFilterContext* middle = nullptr;
  AVFilterContext* format = nullptr;
  const std::string formatArgs = "sample_fmts=flt:sample_rates=48000:channel_layouts=" + layout;
  return avfilter_graph_create_filter(&d.source, avfilter_get_by_name("abuffer"), "in", args.c_str(), nullptr,
                                      d.graph) >= 0 &&
         avfilter_graph_create_filter(&d.sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
                                      d.graph) >= 0 &&
         avfilter_graph_create_filter(&middle, avfilter_get_by_name(filter.c_str()), "filter",
                                      options.empty() ? nullptr : options.c_str(), nullptr, d.graph) >= 0 &&
         avfilter_graph_create_filter(&format, avfilter_get_by_name("aformat"), "format", formatArgs.c_str(), nullptr,
                                      d.graph) >= 0 &&
         avfilter_link(d.source, 0, middle, 0) >= 0 && avfilter_link(middle, 0, format, 0) >= 0 &&
         avfilter_link(format, 0, d.sink, 0) >= 0 && avfilter_graph_config(d.graph, nullptr) >= 0;
}

bool AudioFilterGraph::push(const float* samples, int frames) {
  State& d = *d_;
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_SAMPLE_FMT_FLT;
  frame->sample_rate = 48000;
  av_channel_layout_default(&frame->ch_layout, d.channels);
  frame->nb_samples = frames;
  frame->pts = d.pushed;
  bool ok = av_frame_get_buffer(frame, 0) >= 0;
  if (ok) std::memcpy(frame->data[0], samples, std::size_t(frames) * std::size_t(d.channels) * sizeof(float));
  ok = ok && av_buffersrc_add_frame(d.source, frame) >= 0;
  av_frame_free(&frame);
  d.pushed += frames;
  return ok;
}

bool AudioFilterGraph::finish() { return av_buffersrc_add_frame(d_->source, nullptr) >= 0; }

bool AudioFilterGraph::pull(std::vector<float>& out) {
  AVFrame* frame = av_frame_alloc();
  int status;
  while ((status = av_buffersink_get_frame(d_->sink, frame)) >= 0) {
    const auto* data = reinterpret_cast<const float*>(frame->data[0]);
    out.insert(out.end(), data, data + std::size_t(frame->nb_samples) * std::size_t(d_->channels));
    av_frame_unref(frame);
  }
  av_frame_free(&frame);
  return status == AVERROR(EAGAIN) || status == AVERROR_EOF;
}

}  // namespace pictavo
