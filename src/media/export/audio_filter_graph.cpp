#include "media/export/audio_filter_graph.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <dlfcn.h>

#include <cstring>
#include <type_traits>

namespace pictavo {
namespace {

// libavfilter is opened on the first filter, not linked: it and what it links (speech voices, subtitle and
// network libraries) would otherwise be mapped and relocated in every start of the application. Without it no
// filter exists.
struct FilterLibrary {
  decltype(&avfilter_get_by_name) getByName = nullptr;
  decltype(&avfilter_graph_alloc) graphAlloc = nullptr;
  decltype(&avfilter_graph_free) graphFree = nullptr;
  decltype(&avfilter_graph_create_filter) createFilter = nullptr;
  decltype(&avfilter_link) link = nullptr;
  decltype(&avfilter_graph_config) config = nullptr;
  decltype(&av_buffersrc_add_frame) addFrame = nullptr;
  decltype(&av_buffersink_get_frame) getFrame = nullptr;

  static const FilterLibrary* shared() {
    static const FilterLibrary* library = [] () -> const FilterLibrary* {
      void* handle = dlopen("libavfilter.so." AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
      if (!handle) return nullptr;
      static FilterLibrary loaded;
      auto find = [handle](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
        return function != nullptr;
      };
      const bool complete = find(loaded.getByName, "avfilter_get_by_name") &&
                            find(loaded.graphAlloc, "avfilter_graph_alloc") &&
                            find(loaded.graphFree, "avfilter_graph_free") &&
                            find(loaded.createFilter, "avfilter_graph_create_filter") &&
                            find(loaded.link, "avfilter_link") && find(loaded.config, "avfilter_graph_config") &&
                            find(loaded.addFrame, "av_buffersrc_add_frame") &&
                            find(loaded.getFrame, "av_buffersink_get_frame");
      return complete ? &loaded : nullptr;
    }();
    return library;
  }
};

}  // namespace

struct AudioFilterGraph::State {
  AVFilterGraph* graph = nullptr;
  AVFilterContext* source = nullptr;
  AVFilterContext* sink = nullptr;
  int channels = 1;
  std::int64_t pushed = 0;
  ~State() {
    if (graph) FilterLibrary::shared()->graphFree(&graph);
  }
};

AudioFilterGraph::AudioFilterGraph() : d_(std::make_unique<State>()) {}
AudioFilterGraph::~AudioFilterGraph() = default;

bool AudioFilterGraph::exists(const std::string& filter) {
  const FilterLibrary* library = FilterLibrary::shared();
  return library && library->getByName(filter.c_str()) != nullptr;
}

bool AudioFilterGraph::open(const std::string& filter, const std::string& options, int channels) {
  State& d = *d_;
  if (channels != 1 && channels != 2) return false;
  d.channels = channels;
  const FilterLibrary* library = FilterLibrary::shared();
  if (!library || !exists(filter)) return false;
  d.graph = library->graphAlloc();
  if (!d.graph) return false;
  const std::string layout = channels == 1 ? "mono" : "stereo";
  const std::string args = "time_base=1/48000:sample_rate=48000:sample_fmt=flt:channel_layout=" + layout;
  AVFilterContext* middle = nullptr;
  AVFilterContext* format = nullptr;
  const std::string formatArgs = "sample_fmts=flt:sample_rates=48000:channel_layouts=" + layout;
  const auto create = library->createFilter;
  const auto named = library->getByName;
  const auto link = library->link;
  return create(&d.source, named("abuffer"), "in", args.c_str(), nullptr, d.graph) >= 0 &&
         create(&d.sink, named("abuffersink"), "out", nullptr, nullptr, d.graph) >= 0 &&
         create(&middle, named(filter.c_str()), "filter", options.empty() ? nullptr : options.c_str(), nullptr,
                d.graph) >= 0 &&
         create(&format, named("aformat"), "format", formatArgs.c_str(), nullptr, d.graph) >= 0 &&
         link(d.source, 0, middle, 0) >= 0 && link(middle, 0, format, 0) >= 0 && link(format, 0, d.sink, 0) >= 0 &&
         library->config(d.graph, nullptr) >= 0;
}

bool AudioFilterGraph::push(const float* samples, int frames) {
  State& d = *d_;
  if (!d.source) return false;
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_SAMPLE_FMT_FLT;
  frame->sample_rate = 48000;
  av_channel_layout_default(&frame->ch_layout, d.channels);
  frame->nb_samples = frames;
  frame->pts = d.pushed;
  bool ok = av_frame_get_buffer(frame, 0) >= 0;
  if (ok) std::memcpy(frame->data[0], samples, std::size_t(frames) * std::size_t(d.channels) * sizeof(float));
  ok = ok && FilterLibrary::shared()->addFrame(d.source, frame) >= 0;
  av_frame_free(&frame);
  d.pushed += frames;
  return ok;
}

bool AudioFilterGraph::finish() { return d_->source && FilterLibrary::shared()->addFrame(d_->source, nullptr) >= 0; }

bool AudioFilterGraph::pull(std::vector<float>& out) {
  if (!d_->sink) return false;
  AVFrame* frame = av_frame_alloc();
  int status;
  while ((status = FilterLibrary::shared()->getFrame(d_->sink, frame)) >= 0) {
    const auto* data = reinterpret_cast<const float*>(frame->data[0]);
    out.insert(out.end(), data, data + std::size_t(frame->nb_samples) * std::size_t(d_->channels));
    av_frame_unref(frame);
  }
  av_frame_free(&frame);
  return status == AVERROR(EAGAIN) || status == AVERROR_EOF;
}

}  // namespace pictavo
