#include "recording/interface/microphone_level_monitor.h"

#include "capture/engine/recording/pulse_audio_capture.h"
#include "platform/dispatch/dispatch_queue.h"
#include "recording/interface/recording_access.h"

#include <cmath>

namespace pictavo {

std::unique_ptr<MicrophoneLevelMonitor> MicrophoneLevelMonitor::make(const QString& deviceID) {
  if (!RecordingAccess::opensDevices()) return nullptr;
  const auto& status = RecordingAccess::authorizationStatus();
  if (!status || status(RecordingAccess::MediaType::audio) != RecordingAccess::Status::authorized) return nullptr;
  if (deviceID.isEmpty()) return nullptr;
  std::unique_ptr<MicrophoneLevelMonitor> monitor(new MicrophoneLevelMonitor(deviceID));
  monitor->start();
  return monitor;
}

std::unique_ptr<MicrophoneLevelMonitor> MicrophoneLevelMonitor::detachedForTesting() {
  return std::unique_ptr<MicrophoneLevelMonitor>(new MicrophoneLevelMonitor(QString()));
}

MicrophoneLevelMonitor::MicrophoneLevelMonitor(QString deviceID)
    : deviceID_(std::move(deviceID)), queue_(std::make_unique<DispatchQueue>(QStringLiteral("Orbeni.MicrophoneLevel"))) {}

MicrophoneLevelMonitor::~MicrophoneLevelMonitor() {
  stop();
  // The queue drains before it goes, so the stream is closed before the monitor's lock disappears.
  queue_.reset();
}

void MicrophoneLevelMonitor::start() {
  queue_->async([this] {
    auto opened = PulseAudioCapture::open(
        deviceID_, 1, [this](std::shared_ptr<const AudioBuffer> buffer, MediaTime) {
          if (!buffer || buffer->format != AudioBuffer::SampleFormat::float32 || buffer->data.size() < 4) return;
          consume({reinterpret_cast<const float*>(buffer->data.data()), buffer->data.size() / sizeof(float)});
        });
    if (opened) capture_ = std::move(*opened);
  });
}

void MicrophoneLevelMonitor::stop() {
  queue_->async([this] { capture_.reset(); });
}

float MicrophoneLevelMonitor::level() const {
  std::lock_guard guard(lock_);
  return current_;
}

float MicrophoneLevelMonitor::bufferLevel(std::span<const float> samples) {
  if (samples.empty()) return 0;
  double sum = 0;
  for (float s : samples) sum += double(s) * s;
  const double rms = std::sqrt(sum / double(samples.size()));
  if (!(rms > 0) || !std::isfinite(rms)) return 0;
  const double level = (20 * std::log10(rms) + 50) / 50;
  return float(std::clamp(level, 0.0, 1.0));
}

void MicrophoneLevelMonitor::consume(std::span<const float> samples) {
  if (samples.empty()) return;
  const float level = bufferLevel(samples);
  std::lock_guard guard(lock_);
  current_ = std::max(level, current_ * 0.8f);
}

}  // namespace pictavo
