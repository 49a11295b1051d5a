#include "platform/wayland/pipewire_library.h"

#include <dlfcn.h>

#include <type_traits>

namespace pictavo::wayland {

const PipeWireLibrary* PipeWireLibrary::shared() {
  static const PipeWireLibrary* library = []() -> const PipeWireLibrary* {
    void* handle = dlopen("libpipewire-0.3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    static PipeWireLibrary loaded;
    auto find = [handle](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
      return function != nullptr;
    };
    decltype(&pw_init) init = nullptr;
    const bool complete =
        find(init, "pw_init") && find(loaded.threadLoopNew, "pw_thread_loop_new") &&
        find(loaded.threadLoopGetLoop, "pw_thread_loop_get_loop") &&
        find(loaded.threadLoopStart, "pw_thread_loop_start") && find(loaded.threadLoopStop, "pw_thread_loop_stop") &&
        find(loaded.threadLoopDestroy, "pw_thread_loop_destroy") &&
        find(loaded.threadLoopLock, "pw_thread_loop_lock") &&
        find(loaded.threadLoopUnlock, "pw_thread_loop_unlock") && find(loaded.contextNew, "pw_context_new") &&
        find(loaded.contextDestroy, "pw_context_destroy") &&
        find(loaded.contextConnectFd, "pw_context_connect_fd") &&
        find(loaded.coreDisconnect, "pw_core_disconnect") && find(loaded.proxyDestroy, "pw_proxy_destroy") &&
        find(loaded.propertiesNew, "pw_properties_new") && find(loaded.streamNew, "pw_stream_new") &&
        find(loaded.streamDestroy, "pw_stream_destroy") &&
        find(loaded.streamAddListener, "pw_stream_add_listener") &&
        find(loaded.streamConnect, "pw_stream_connect") &&
        find(loaded.streamUpdateParams, "pw_stream_update_params") &&
        find(loaded.streamSetError, "pw_stream_set_error") &&
        find(loaded.streamDequeueBuffer, "pw_stream_dequeue_buffer") &&
        find(loaded.streamQueueBuffer, "pw_stream_queue_buffer");
    if (!complete) return nullptr;
    init(nullptr, nullptr);
    return &loaded;
  }();
  return library;
}

}  // namespace pictavo::wayland
