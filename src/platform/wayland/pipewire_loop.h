#pragma once

struct pw_context;
struct pw_thread_loop;

namespace pictavo::wayland {

// A PipeWire thread loop and its context, as every PipeWire client here starts: libpipewire set up once per
// process, the loop's thread running. Destroying it stops the thread and frees both, so what lives on the loop
// (streams, cores, timers) must be gone before, under a `Lock`.
class PipeWireLoop {
 public:
  PipeWireLoop() = default;
  ~PipeWireLoop();
  PipeWireLoop(const PipeWireLoop&) = delete;
  PipeWireLoop& operator=(const PipeWireLoop&) = delete;

  // Makes the loop and its context and starts the loop's thread, named `name`; false when PipeWire gives none.
  bool start(const char* name);
  pw_thread_loop* loop() const { return loop_; }
  pw_context* context() const { return context_; }

  // The loop's lock, held while it lives: nothing runs on the loop's thread meanwhile. Nothing to hold when
  // the loop was never made.
  class Lock {
   public:
    explicit Lock(const PipeWireLoop& owner);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pw_thread_loop* loop_;
  };

 private:
  pw_thread_loop* loop_ = nullptr;
  pw_context* context_ = nullptr;
};

}  // namespace pictavo::wayland
