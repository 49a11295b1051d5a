#include "recording/interface/live/microphone_watch.h"

#include "platform/dispatch/dispatch_queue.h"

#include <pulse/pulseaudio.h>

#include <atomic>
#include <map>
#include <string>

namespace pictavo {

// Runs on the sound server's thread; `removed` is posted to the main thread at most once.
struct MicrophoneWatch::Core {
  std::string source;
  std::function<void()> removed;
  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  std::map<std::uint32_t, std::string> names;  // source index to name: removals carry only the index
  std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
  bool reported = false;
  bool failed = false;

  static void stateChanged(pa_context* context, void* data) {
    auto* core = static_cast<Core*>(data);
    switch (pa_context_get_state(context)) {
      case PA_CONTEXT_READY:
        pa_context_set_subscribe_callback(context, &Core::changed, core);
        pa_operation_unref(pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SOURCE, nullptr, nullptr));
        pa_operation_unref(pa_context_get_source_info_list(context, &Core::listed, core));
        [[fallthrough]];
      case PA_CONTEXT_FAILED:
      case PA_CONTEXT_TERMINATED:
        core->failed = pa_context_get_state(context) != PA_CONTEXT_READY;
        pa_threaded_mainloop_signal(core->loop, 0);
        break;
      default: break;
    }
  }

  static void listed(pa_context*, const pa_source_info* info, int eol, void* data) {
    if (eol != 0 || !info) return;
    static_cast<Core*>(data)->names[info->index] = info->name;
  }

  static void changed(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* data) {
    auto* core = static_cast<Core*>(data);
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SOURCE) return;
    switch (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) {
      case PA_SUBSCRIPTION_EVENT_NEW:
        pa_operation_unref(pa_context_get_source_info_by_index(context, index, &Core::listed, core));
        return;
      case PA_SUBSCRIPTION_EVENT_REMOVE: {
        const auto name = core->names.find(index);
        if (name == core->names.end()) return;
        const bool ours = name->second == core->source;
        core->names.erase(name);
        if (!ours || core->reported) return;
        core->reported = true;
        MainQueue::async([alive = core->alive, removed = core->removed] {
          if (alive->load() && removed) removed();
        });
        return;
      }
      default: return;
    }
  }
};

std::unique_ptr<MicrophoneWatch> MicrophoneWatch::start(const QString& source, std::function<void()> removed) {
  auto core = std::make_unique<Core>();
  core->source = source.toStdString();
  core->removed = std::move(removed);
  core->loop = pa_threaded_mainloop_new();
  if (!core->loop) return nullptr;
  core->context = pa_context_new(pa_threaded_mainloop_get_api(core->loop), "Pictavo microphone watch");
  std::unique_ptr<MicrophoneWatch> watch(new MicrophoneWatch());
  watch->core_ = std::move(core);
  Core& c = *watch->core_;
  if (!c.context) return nullptr;
  pa_context_set_state_callback(c.context, &Core::stateChanged, &c);
  if (pa_context_connect(c.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return nullptr;
  pa_threaded_mainloop_lock(c.loop);
  if (pa_threaded_mainloop_start(c.loop) < 0) {
    pa_threaded_mainloop_unlock(c.loop);
    return nullptr;
  }
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(c.context);
    if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state)) break;
    pa_threaded_mainloop_wait(c.loop);
  }
  const bool ready = pa_context_get_state(c.context) == PA_CONTEXT_READY;
  pa_threaded_mainloop_unlock(c.loop);
  if (!ready) return nullptr;
  return watch;
}

MicrophoneWatch::~MicrophoneWatch() {
  if (!core_) return;
  core_->alive->store(false);
  if (core_->loop) {
    if (core_->context) {
      pa_threaded_mainloop_lock(core_->loop);
      pa_context_disconnect(core_->context);
      pa_threaded_mainloop_unlock(core_->loop);
    }
    pa_threaded_mainloop_stop(core_->loop);
  }
  if (core_->context) pa_context_unref(core_->context);
  if (core_->loop) pa_threaded_mainloop_free(core_->loop);
}

}  // namespace pictavo
