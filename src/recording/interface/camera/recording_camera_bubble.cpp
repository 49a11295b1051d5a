#include "recording/interface/camera/recording_camera_bubble.h"

#include "platform/dispatch/dispatch_queue.h"
#include "recording/interface/camera/recording_camera_bubble_view.h"
#include "recording/interface/camera/recording_camera_feed.h"
#include "recording/interface/recording_screen_points.h"

#include <QFileSystemWatcher>

#include <chrono>
#include <cmath>

namespace pictavo {

int RecordingCameraBubble::side(CameraSize size) {
  switch (size) {
    case CameraSize::small: return 120;
    case CameraSize::medium: return 180;
    case CameraSize::large: return 240;
  }
  return 180;
}

RecordingCameraBubble::RecordingCameraBubble(const RecordingOptions& options, const QRectF& area)
    : cameraID_(options.cameraID),
      records_(options.recordsCamera()),
      size_(options.cameraSize),
      shape_(options.cameraShape) {
  const int s = side(size_);
  view_ = new RecordingCameraBubbleView(s, shape_);
  view_->setGeometry(RecordingScreenPoints::toLogical(QRectF(area.right() - s - margin, area.y() + margin, s, s)));
  view_->onDragged = [this] { windowMoved(); };
  startFeed();

  const auto& devices = RecordingCameraFeed::devices();
  if (!devices.watched.empty() && std::filesystem::is_directory(devices.watched)) {
    watcher_ = new QFileSystemWatcher(view_);
    watcher_->addPath(QString::fromStdString(devices.watched.string()));
    QObject::connect(watcher_, &QFileSystemWatcher::directoryChanged, view_, [this] {
      devicesChanged();
      // A new device node gets its owner and mode a moment after it appears.
      MainQueue::asyncAfter(std::chrono::seconds(1), [this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.lock()) devicesChanged();
      });
    });
  }
}

RecordingCameraBubble::~RecordingCameraBubble() { close(); }

void RecordingCameraBubble::show() {
  if (closed_ || !view_) return;
  view_->show();
  view_->raise();
}

void RecordingCameraBubble::setLevel(int level) {
  level_ = level;
  // No window levels on X11: the bubble is unmanaged, and raising puts it above what is open now.
  if (view_ && view_->isVisible()) view_->raise();
}

void RecordingCameraBubble::place(const QRectF& area) {
  if (!view_) return;
  const double w = frame().width();
  isPlacing_ = true;
  const QRect target = RecordingScreenPoints::toLogical(QRectF(area.right() - w - margin, area.y() + margin, w, w));
  const bool moves = view_->geometry() != target;
  if (moves) {
    view_->setGeometry(target);
    windowMoved();
  }
  isPlacing_ = false;
  wasMoved_ = false;
}

bool RecordingCameraBubble::matches(const RecordingOptions& options) const {
  return cameraID_ == options.cameraID && records_ == options.recordsCamera() && size_ == options.cameraSize &&
         shape_ == options.cameraShape;
}

void RecordingCameraBubble::moveTo(const QPointF& origin) {
  if (!view_) return;
  const QRectF now = frame();
  view_->move(RecordingScreenPoints::toLogical(QRectF(std::round(origin.x()), std::round(origin.y()), now.width(),
                                                      now.height()))
                  .topLeft());
  windowMoved();
}

QRectF RecordingCameraBubble::frame() const {
  return view_ ? RecordingScreenPoints::toModel(view_->geometry()) : QRectF();
}

bool RecordingCameraBubble::showsCamera() const { return feed_ != nullptr; }

unsigned long RecordingCameraBubble::windowID() const {
  return view_ && !closed_ ? static_cast<unsigned long>(view_->winId()) : 0;
}

void RecordingCameraBubble::setOnFrame(RecordingCameraFrames::Receiver receiver) {
  onFrame_ = std::move(receiver);
  if (feed_ && feed_->frames()) feed_->frames()->setReceiver(onFrame_);
}

void RecordingCameraBubble::close() {
  if (closed_) return;
  closed_ = true;
  alive_.reset();
  dropFeed();
  if (view_) {
    view_->onDragged = nullptr;
    view_->hide();
    view_->deleteLater();
  }
  delete watcher_;
  watcher_ = nullptr;
}

void RecordingCameraBubble::startFeed() {
  if (feed_ || closed_) return;
  std::weak_ptr<int> alive = alive_;
  const int pixels = int(std::ceil(side(size_) * (view_ ? view_->devicePixelRatioF() : 1.0)));
  feed_ = RecordingCameraFeed::make(
      cameraID_, records_, QSize(pixels, pixels),
      [this, alive](const QImage& picture) {
        if (alive.lock() && view_) view_->setPicture(picture);
      },
      [this, alive](const CameraCaptureError& error) {
        if (alive.lock()) feedLost(error);
      });
  if (!feed_) return;
  if (feed_->frames()) feed_->frames()->setReceiver(onFrame_);
}

void RecordingCameraBubble::dropFeed() {
  if (feed_) feed_->stop();
  feed_.reset();
  if (view_) view_->setPicture(QImage());
}

void RecordingCameraBubble::feedLost(const CameraCaptureError&) {
  // The recording goes on without camera pictures; the feed comes back when the camera does.
  dropFeed();
}

void RecordingCameraBubble::devicesChanged() {
  if (closed_) return;
  const auto& devices = RecordingCameraFeed::devices();
  const std::vector<CameraDevice> present = devices.list ? devices.list() : std::vector<CameraDevice>{};
  if (feed_) {
    const bool stillThere = std::any_of(present.begin(), present.end(), [&](const CameraDevice& device) {
      return QString::fromStdString(device.path.string()) == feed_->deviceID();
    });
    if (!stillThere) dropFeed();
    return;
  }
  startFeed();
}

void RecordingCameraBubble::windowMoved() {
  if (!isPlacing_) wasMoved_ = true;
  if (onMove) onMove(frame());
}

}  // namespace pictavo
