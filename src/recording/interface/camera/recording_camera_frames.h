#pragma once

#include "capture/engine/recording/media_time.h"

#include <QImage>

#include <functional>
#include <mutex>

namespace pictavo {

// Hands recorded camera pictures to whoever records them. The receiver is set on the main thread and read
// on the capture thread, under one lock, so a cleared receiver never sees another picture.
class RecordingCameraFrames {
 public:
  using Receiver = std::function<void(const QImage& frame, MediaTime at)>;

  void setReceiver(Receiver receiver);
  bool hasReceiver() const;
  // Any thread: drops the picture when nobody receives or it holds nothing.
  void deliver(const QImage& frame, MediaTime at) const;

 private:
  mutable std::mutex lock_;
  Receiver receiver_;
};

}  // namespace pictavo
