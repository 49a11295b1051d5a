#pragma once

#include "capture/engine/recording/media_time.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pictavo {

// A camera the system offers: its device node and the name its driver gives.
struct CameraDevice {
  std::filesystem::path path;
  QString name;
  bool operator==(const CameraDevice&) const = default;
};

class CameraCaptureError {
 public:
  enum class Kind { notFound, busy, denied, disconnected, failed };

  CameraCaptureError(Kind kind, QString detail = {}) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind() const { return kind_; }
  // FFmpeg's or the system's own reason, when there is one.
  const QString& detail() const { return detail_; }
  QString message() const;

 private:
  Kind kind_;
  QString detail_;
};

// Live pictures from a camera (V4L2 through libavdevice), read and decoded on a thread of its own and handed
// over as 32-bit images stamped on the recording clock. The same code reads any libavdevice input, which is
// how tests run without a camera.
//
// Times: V4L2 stamps each buffer with CLOCK_MONOTONIC when it was captured, and libavdevice passes that on as
// the packet time (microseconds) by default. A frame keeps that time when the first frame's time reads as the
// monotonic clock; otherwise (other inputs, drivers with other clocks) frames are stamped when they arrive.
class CameraCapture {
 public:
  using FrameHandler = std::function<void(const QImage&, MediaTime)>;
  using FailureHandler = std::function<void(const CameraCaptureError&)>;

  static constexpr const char* deviceFormat = "video4linux2";

  CameraCapture() = default;
  ~CameraCapture();
  CameraCapture(const CameraCapture&) = delete;
  CameraCapture& operator=(const CameraCapture&) = delete;

  // The `video*` nodes of `folder` that answer as video capture devices, in node-number order. Quick; any
  // thread.
  static std::vector<CameraDevice> devices(const std::filesystem::path& folder = "/dev");

  // Opens the camera and starts reading; returns at once (a running capture is stopped first). Both handlers
  // run on the capture thread: `frame` for every picture, `failure` at most once, after which the capture has
  // ended by itself. Neither runs once stop() has returned, so neither may wait for the thread calling stop().
  void start(const std::filesystem::path& device, FrameHandler frame, FailureHandler failure);
  // The same on any libavdevice input: a format name ("video4linux2", "lavfi") and what it opens. Never with a
  // format or URL from outside: a filter graph can read files.
  void start(const QString& inputFormat, const QString& url, FrameHandler frame, FailureHandler failure);
  // Ends the thread and closes the device. Any thread, any number of times; from a handler it only asks the
  // thread to end. start() is not for the handlers.
  void stop();

  // Whether the frames carry the device's capture times (known from the first frame on).
  std::optional<bool> usesDeviceTimes() const;

  // Chooses each frame's time: the device's own time while it reads as the monotonic clock, else the
  // arrival time. The first frame with a time decides for the whole capture.
  class FrameClock {
   public:
    MediaTime stamp(std::optional<MediaTime> deviceTime, MediaTime arrival);
    std::optional<bool> usesDeviceTimes() const { return usesDeviceTimes_; }

   private:
    std::optional<bool> usesDeviceTimes_;
  };

  struct Session;

 private:
  void endSession();

  std::mutex lifecycle_;  // held by start and while stop waits for the thread
  mutable std::mutex mutex_;
  std::shared_ptr<Session> session_;
  std::thread thread_;
};

}  // namespace pictavo
