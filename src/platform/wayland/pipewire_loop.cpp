#include "platform/wayland/pipewire_loop.h"

#include "platform/wayland/pipewire_library.h"

namespace pictavo::wayland {

bool PipeWireLoop::start(const char* name) {
  library_ = PipeWireLibrary::shared();
  if (!library_) return false;
  loop_ = library_->threadLoopNew(name, nullptr);
  if (loop_) context_ = library_->contextNew(library_->threadLoopGetLoop(loop_), nullptr, 0);
  return context_ && library_->threadLoopStart(loop_) >= 0;
}

PipeWireLoop::~PipeWireLoop() {
  if (loop_) library_->threadLoopStop(loop_);
  if (context_) library_->contextDestroy(context_);
  if (loop_) library_->threadLoopDestroy(loop_);
}

PipeWireLoop::Lock::Lock(const PipeWireLoop& owner) : library_(owner.library_), loop_(owner.loop_) {
  if (loop_) library_->threadLoopLock(loop_);
}

PipeWireLoop::Lock::~Lock() {
  if (loop_) library_->threadLoopUnlock(loop_);
}

}  // namespace pictavo::wayland
