#pragma once

struct pw_context;
struct pw_thread_loop;

namespace pictavo::wayland {

struct PipeWireLibrary;

// A PipeWire thread loop and its context, as every PipeWire client here starts: libpipewire opened and set up
// once per process, the loop's thread running. Destroying it stops the thread and frees both, so what lives on the loop
// (streams, cores, timers) must be gone before, under a `Lock`.
class PipeWireLoop {
 public:
  PipeWireLoop() = default;
  ~PipeWireLoop();
  PipeWireLoop(const PipeWireLoop&) = delete;
  PipeWireLoop& operator=(const PipeWireLoop&) = delete;

  // Makes the loop and its context and starts the loop's thread, named `name`; false when PipeWire gives none
  // or is not installed.
  bool start(const char* name);
  // The library's functions, for what lives on the loop; null before a start that found the library.
  const PipeWireLibrary* library() const { return library_; }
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
    const PipeWireLibrary* library_;
    pw_thread_loop* loop_;
  };

 private:
  const PipeWireLibrary* library_ = nullptr;
  pw_thread_loop* loop_ = nullptr;
  pw_context* context_ = nullptr;
};

}  // namespace pictavo::wayland
