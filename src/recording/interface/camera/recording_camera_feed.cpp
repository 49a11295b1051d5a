#include "recording/interface/camera/recording_camera_feed.h"

#include "platform/dispatch/dispatch_queue.h"
#include "recording/interface/camera/recording_camera_frames.h"
#include "recording/interface/recording_access.h"

#include <atomic>
#include <mutex>

namespace pictavo {
namespace {

DispatchQueue& cameraBubbleQueue() {
  static auto* queue = new DispatchQueue(QStringLiteral("Orbeni.CameraBubble"));
  return *queue;
}

}  // namespace

// Shared with the capture thread: the latest preview picture and whether the feed still wants pictures.
struct RecordingCameraFeed::State {
  std::mutex lock;
  QImage latest;
  bool previewPending = false;
  bool stopped = false;
  std::function<void(const QImage&)> preview;  // main thread only
  std::function<void(const CameraCaptureError&)> lost;
};

RecordingCameraFeed::Devices& RecordingCameraFeed::devices() {
  static Devices current{
      [] { return CameraCapture::devices("/dev"); },
      "/dev",
      [](CameraCapture& capture, const CameraDevice& device, CameraCapture::FrameHandler frame,
         CameraCapture::FailureHandler failure) { capture.start(device.path, std::move(frame), std::move(failure)); },
  };
  return current;
}

std::unique_ptr<RecordingCameraFeed> RecordingCameraFeed::make(const std::optional<QString>& cameraID, bool records,
                                                               QSize previewSize,
                                                               std::function<void(const QImage&)> preview,
                                                               std::function<void(const CameraCaptureError&)> lost) {
  if (!RecordingAccess::opensDevices()) return nullptr;
  const auto status = RecordingAccess::authorizationStatus();
  if (status && status(RecordingAccess::MediaType::video) != RecordingAccess::Status::authorized) return nullptr;
  const Devices& source = devices();
  const std::vector<CameraDevice> present = source.list ? source.list() : std::vector<CameraDevice>{};
  // The chosen camera, else the default (first listed) one: the bubble shows a camera whenever one is there.
  std::optional<CameraDevice> device;
  for (const CameraDevice& candidate : present)
    if (cameraID && QString::fromStdString(candidate.path.string()) == *cameraID) device = candidate;
  if (!device && !present.empty()) device = present.front();
  if (!device || !source.open) return nullptr;

  std::unique_ptr<RecordingCameraFeed> feed(new RecordingCameraFeed);
  feed->deviceID_ = QString::fromStdString(device->path.string());
  if (records) feed->frames_ = std::make_shared<RecordingCameraFrames>();
  feed->state_ = std::make_shared<State>();
  feed->state_->preview = std::move(preview);
  feed->state_->lost = std::move(lost);
  feed->capture_ = std::make_shared<CameraCapture>();

  std::weak_ptr<State> weakState = feed->state_;
  std::weak_ptr<RecordingCameraFrames> weakFrames = feed->frames_;
  CameraCapture::FrameHandler onFrame = [weakState, weakFrames, previewSize](const QImage& frame, MediaTime at) {
    if (const auto frames = weakFrames.lock()) frames->deliver(frame, at);
    const auto state = weakState.lock();
    if (!state || frame.isNull()) return;
    // Scaled here, on the capture thread, so the main thread only paints a picture of the bubble's size.
    const bool fits = frame.width() <= previewSize.width() && frame.height() <= previewSize.height();
    const QImage small = previewSize.isEmpty() || fits
                             ? frame
                             : frame.scaled(previewSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    {
      std::lock_guard guard(state->lock);
      if (state->stopped) return;
      state->latest = small;
      if (state->previewPending) return;
      state->previewPending = true;
    }
    MainQueue::async([weakState] {
      const auto state = weakState.lock();
      if (!state) return;
      QImage latest;
      {
        std::lock_guard guard(state->lock);
        state->previewPending = false;
        if (state->stopped) return;
        latest = state->latest;
      }
      if (state->preview) state->preview(latest);
    });
  };
  CameraCapture::FailureHandler onFailure = [weakState](const CameraCaptureError& error) {
    MainQueue::async([weakState, error] {
      const auto state = weakState.lock();
      if (!state || state->stopped || !state->lost) return;
      state->lost(error);
    });
  };
  auto open = source.open;
  cameraBubbleQueue().async([capture = feed->capture_, device = *device, open, onFrame, onFailure] {
    open(*capture, device, onFrame, onFailure);
  });
  return feed;
}

RecordingCameraFeed::~RecordingCameraFeed() { stop(); }

void RecordingCameraFeed::stop() {
  if (!capture_) return;
  if (frames_) frames_->setReceiver(nullptr);
  {
    std::lock_guard guard(state_->lock);
    state_->stopped = true;
  }
  cameraBubbleQueue().async([capture = std::move(capture_)] { capture->stop(); });
  capture_.reset();
}

}  // namespace pictavo
