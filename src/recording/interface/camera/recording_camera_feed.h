#pragma once

#include "capture/engine/recording/camera_capture.h"

#include <QImage>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pictavo {

class RecordingCameraFrames;

// One running camera of the bubble: pictures for the preview and, when the camera is recorded, the same
// pictures unmirrored for the recording. Opening and closing the device run on one serial queue shared by
// every feed, so a new feed on the same camera opens only after the old one let it go.
class RecordingCameraFeed {
 public:
  // Where cameras come from; process-wide, tests replace it.
  struct Devices {
    std::function<std::vector<CameraDevice>()> list;
    // The folder whose changes mean a camera came or went.
    std::filesystem::path watched;
    std::function<void(CameraCapture&, const CameraDevice&, CameraCapture::FrameHandler,
                       CameraCapture::FailureHandler)>
        open;
  };
  static Devices& devices();

  // `preview` gets the latest picture, cut down to cover `previewSize` off the main thread, on the main thread
  // (pictures that arrive faster are skipped); `lost`
  // runs once on the main thread when the camera stops by itself. Opens `cameraID` when it is listed, else the
  // first camera listed; none when devices may not be opened, video is not allowed, or no camera is there.
  static std::unique_ptr<RecordingCameraFeed> make(const std::optional<QString>& cameraID, bool records,
                                                   QSize previewSize, std::function<void(const QImage&)> preview,
                                                   std::function<void(const CameraCaptureError&)> lost);
  ~RecordingCameraFeed();
  RecordingCameraFeed(const RecordingCameraFeed&) = delete;
  RecordingCameraFeed& operator=(const RecordingCameraFeed&) = delete;

  // The camera opened, which may be the default one standing in for the chosen one.
  const QString& deviceID() const { return deviceID_; }
  // None when the camera is only previewed.
  RecordingCameraFrames* frames() const { return frames_.get(); }
  // Clears the recording's receiver, then closes the camera off the main thread. Any number of times.
  void stop();

  struct State;

 private:
  RecordingCameraFeed() = default;

  QString deviceID_;
  std::shared_ptr<RecordingCameraFrames> frames_;
  std::shared_ptr<State> state_;
  std::shared_ptr<CameraCapture> capture_;
};

}  // namespace pictavo
