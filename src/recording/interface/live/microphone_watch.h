#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace pictavo {

// Tells when the sound server's input source a recording uses goes away (the microphone was unplugged).
class MicrophoneWatch {
 public:
  // `removed` runs once, on the main thread, when the source named `source` is removed. None without a
  // running sound server (never starts one).
  static std::unique_ptr<MicrophoneWatch> start(const QString& source, std::function<void()> removed);
  ~MicrophoneWatch();
  MicrophoneWatch(const MicrophoneWatch&) = delete;
  MicrophoneWatch& operator=(const MicrophoneWatch&) = delete;

 private:
  struct Core;
  MicrophoneWatch() = default;
  std::unique_ptr<Core> core_;
};

}  // namespace pictavo
