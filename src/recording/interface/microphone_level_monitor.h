#pragma once

#include <QString>

#include <memory>
#include <mutex>
#include <span>

namespace pictavo {

class DispatchQueue;
class PulseAudioCapture;

// Listens to one microphone and keeps a smoothed level between 0 and 1 for the setup bar's meter. The
// stream opens and closes on "Orbeni.MicrophoneLevel"; the level is safe to read from any thread.
class MicrophoneLevelMonitor {
 public:
  // None when devices may not be opened or access is not granted. The stream opens on the monitor's queue
  // (the sound server can stall); a source the server does not know leaves the level at 0.
  static std::unique_ptr<MicrophoneLevelMonitor> make(const QString& deviceID);
  ~MicrophoneLevelMonitor();
  MicrophoneLevelMonitor(const MicrophoneLevelMonitor&) = delete;
  MicrophoneLevelMonitor& operator=(const MicrophoneLevelMonitor&) = delete;

  const QString& deviceID() const { return deviceID_; }
  float level() const;
  void stop();

  // The level of one buffer of float samples: -50 dBFS and below read 0, 0 dBFS reads 1.
  static float bufferLevel(std::span<const float> samples);
  // A louder buffer raises the level at once; a quieter one lets it fall by at most a fifth.
  void consume(std::span<const float> samples);

  // For tests: a monitor that opens nothing.
  static std::unique_ptr<MicrophoneLevelMonitor> detachedForTesting();

 private:
  explicit MicrophoneLevelMonitor(QString deviceID);
  void start();

  QString deviceID_;
  mutable std::mutex lock_;
  float current_ = 0;
  std::unique_ptr<DispatchQueue> queue_;
  // Touched only on the queue.
  std::unique_ptr<PulseAudioCapture> capture_;
};

}  // namespace pictavo
