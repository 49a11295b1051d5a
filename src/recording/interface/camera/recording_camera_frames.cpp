#include "recording/interface/camera/recording_camera_frames.h"

namespace pictavo {

void RecordingCameraFrames::setReceiver(Receiver receiver) {
  std::lock_guard guard(lock_);
  receiver_ = std::move(receiver);
}

bool RecordingCameraFrames::hasReceiver() const {
  std::lock_guard guard(lock_);
  return bool(receiver_);
}

void RecordingCameraFrames::deliver(const QImage& frame, MediaTime at) const {
  if (frame.isNull()) return;
  // Called under the lock: stopping waits for a delivery in flight, so nothing arrives after it.
  std::lock_guard guard(lock_);
  if (receiver_) receiver_(frame, at);
}

}  // namespace pictavo
