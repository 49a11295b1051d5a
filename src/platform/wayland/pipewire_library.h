#pragma once

#include <pipewire/pipewire.h>

namespace pictavo::wayland {

// libpipewire, opened by its SONAME on the first screen cast instead of linked: linked, it would be mapped and
// relocated in every start of the application, which on X11 never casts. Set up once for the process; null
// where the library or one of these functions is missing.
struct PipeWireLibrary {
  decltype(&pw_thread_loop_new) threadLoopNew = nullptr;
  decltype(&pw_thread_loop_get_loop) threadLoopGetLoop = nullptr;
  decltype(&pw_thread_loop_start) threadLoopStart = nullptr;
  decltype(&pw_thread_loop_stop) threadLoopStop = nullptr;
  decltype(&pw_thread_loop_destroy) threadLoopDestroy = nullptr;
  decltype(&pw_thread_loop_lock) threadLoopLock = nullptr;
  decltype(&pw_thread_loop_unlock) threadLoopUnlock = nullptr;
  decltype(&pw_context_new) contextNew = nullptr;
  decltype(&pw_context_destroy) contextDestroy = nullptr;
  decltype(&pw_context_connect_fd) contextConnectFd = nullptr;
  decltype(&pw_core_disconnect) coreDisconnect = nullptr;
  decltype(&pw_proxy_destroy) proxyDestroy = nullptr;
  decltype(&pw_properties_new) propertiesNew = nullptr;
  decltype(&pw_stream_new) streamNew = nullptr;
  decltype(&pw_stream_destroy) streamDestroy = nullptr;
  decltype(&pw_stream_add_listener) streamAddListener = nullptr;
  decltype(&pw_stream_connect) streamConnect = nullptr;
  decltype(&pw_stream_update_params) streamUpdateParams = nullptr;
  decltype(&pw_stream_set_error) streamSetError = nullptr;
  decltype(&pw_stream_dequeue_buffer) streamDequeueBuffer = nullptr;
  decltype(&pw_stream_queue_buffer) streamQueueBuffer = nullptr;

  static const PipeWireLibrary* shared();
};

}  // namespace pictavo::wayland
