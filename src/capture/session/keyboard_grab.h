#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace pictavo {

// The overlay's keyboard. X11 has no window that takes keys without being active, so the session grabs the
// keyboard for its panel. Another client may hold a grab for a moment (a menu closing, a global shortcut
// still down): the grab is retried briefly. X drops a grab only when the process dies, not when its main
// thread hangs, so a watchdog thread releases it on the same connection when the main thread stops beating;
// the main thread takes it again when it runs again.
class KeyboardGrab {
 public:
  // What grabbing talks to; the default is Qt's XCB connection.
  struct Backend {
    // True when the grab is held.
    std::function<bool(std::uint32_t window)> grab;
    // May run on the watchdog thread.
    std::function<void()> ungrab;
  };

  static constexpr std::chrono::milliseconds retryInterval{20};
  static constexpr int retryLimit = 50;
  static constexpr std::chrono::milliseconds stallLimit{3000};

  explicit KeyboardGrab(Backend backend = x11Backend(), std::chrono::milliseconds stall = stallLimit);
  ~KeyboardGrab();
  KeyboardGrab(const KeyboardGrab&) = delete;
  KeyboardGrab& operator=(const KeyboardGrab&) = delete;

  static KeyboardGrab& shared();
  static Backend x11Backend();

  // Grabs for `window` now, or keeps retrying on the main timers until it holds or gives up; `refused` runs
  // when it gives up.
  void acquire(std::uint32_t window, std::function<void()> refused = {});
  // Every way out ends here: stops retrying and releases a held grab.
  void release();
  bool isHeld() const { return held_; }
  bool isRetrying() const;
  int attempts() const { return attempts_; }

  // The main thread's sign of life; the session beats on its timers while a grab is held.
  void beat();

 private:
  void attempt();
  void watch();
  void scheduleBeat();

  Backend backend_;
  std::chrono::milliseconds stall_;
  std::uint32_t window_ = 0;
  std::function<void()> refused_;
  int attempts_ = 0;
  std::shared_ptr<int> generation_ = std::make_shared<int>(0);
  std::atomic<bool> held_{false};
  std::atomic<std::int64_t> lastBeat_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread watchdog_;
};

}  // namespace pictavo
