#pragma once

#include "capture/engine/recording/recording_models.h"
#include "recording/interface/camera/recording_camera_frames.h"

#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class QFileSystemWatcher;

namespace pictavo {

class CameraCaptureError;
class RecordingCameraBubbleView;
class RecordingCameraFeed;

// The camera over a corner of the recorded area: a draggable window showing the chosen camera (or the first
// one), with a placeholder while none shows. When the camera is recorded on its own track, its pictures also
// go to `onFrame`, unmirrored. Cameras coming and going are noticed through the device folder.
// Frames are model points (y up). Main thread only.
class RecordingCameraBubble {
 public:
  static constexpr double margin = 24;
  static int side(CameraSize size);

  // Builds the window in `area`'s bottom-right corner (not shown yet) and starts the camera.
  RecordingCameraBubble(const RecordingOptions& options, const QRectF& area);
  ~RecordingCameraBubble();
  RecordingCameraBubble(const RecordingCameraBubble&) = delete;
  RecordingCameraBubble& operator=(const RecordingCameraBubble&) = delete;

  // Shows the window above the others without taking the keyboard.
  void show();
  // Into `area`'s bottom-right corner; this is not a move by the user.
  void place(const QRectF& area);
  // True when the bubble already has the camera, recording flag, size and shape of `options`.
  bool matches(const RecordingOptions& options) const;
  // Moves the window to `frame`'s origin (keeping its size), as if the user had dragged it there.
  void moveTo(const QPointF& origin);
  void close();

  QRectF frame() const;
  bool wasMoved() const { return wasMoved_; }
  bool isClosed() const { return closed_; }
  bool records() const { return records_; }
  bool showsCamera() const;
  // The stacking level the owner asked for: above the source selection while it is chosen (1001), with
  // the recording chrome (25) while recording.
  int level() const { return level_; }
  void setLevel(int level);
  // The X window, so the recording can leave it out; 0 once closed.
  unsigned long windowID() const;
  RecordingCameraBubbleView* view() const { return view_; }

  // Receives recorded pictures on the capture thread; kept across cameras that come back.
  void setOnFrame(RecordingCameraFrames::Receiver receiver);
  // After every move of the window, with the new frame.
  std::function<void(const QRectF&)> onMove;

 private:
  void startFeed();
  void dropFeed();
  void devicesChanged();
  void feedLost(const CameraCaptureError& error);
  void windowMoved();

  std::optional<QString> cameraID_;
  bool records_ = false;
  CameraSize size_ = CameraSize::medium;
  CameraShape shape_ = CameraShape::circle;
  bool wasMoved_ = false;
  bool isPlacing_ = false;
  bool closed_ = false;
  int level_ = 25;
  QPointer<RecordingCameraBubbleView> view_;
  std::unique_ptr<RecordingCameraFeed> feed_;
  QFileSystemWatcher* watcher_ = nullptr;
  RecordingCameraFrames::Receiver onFrame_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace pictavo
