#include "platform/wayland/pipewire_loop.h"

#include <pipewire/pipewire.h>

#include <mutex>

namespace pictavo::wayland {
namespace {

std::once_flag pipeWireReady;

}  // namespace

bool PipeWireLoop::start(const char* name) {
  std::call_once(pipeWireReady, [] { pw_init(nullptr, nullptr); });
  loop_ = pw_thread_loop_new(name, nullptr);
  if (loop_) context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
  return context_ && pw_thread_loop_start(loop_) >= 0;
}

PipeWireLoop::~PipeWireLoop() {
  if (loop_) pw_thread_loop_stop(loop_);
  if (context_) pw_context_destroy(context_);
  if (loop_) pw_thread_loop_destroy(loop_);
}

PipeWireLoop::Lock::Lock(const PipeWireLoop& owner) : loop_(owner.loop_) {
  if (loop_) pw_thread_loop_lock(loop_);
}

PipeWireLoop::Lock::~Lock() {
  if (loop_) pw_thread_loop_unlock(loop_);
}

}  // namespace pictavo::wayland
