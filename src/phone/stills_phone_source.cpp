#include "phone/stills_phone_source.h"

#include "foundation/image/pixel_budget.h"
#include "foundation/l10n/l10n.h"

#include <QBuffer>
#include <QImageReader>
#include <QTimer>

#include <cmath>

namespace pictavo {

StillsPhoneSource::StillsPhoneSource(double previewInterval) : previewInterval_(previewInterval) {}

StillsPhoneSource::~StillsPhoneSource() = default;

QImage decodePhoneScreenshot(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  QImageReader reader(&buffer);
  reader.setAutoTransform(false);
  return PixelBudget::read(reader);
}

void StillsPhoneSource::startListing(double seconds, std::function<void()> tick) {
  listTimer_ = std::make_unique<QTimer>();
  QObject::connect(listTimer_.get(), &QTimer::timeout, std::move(tick));
  listTimer_->start(std::chrono::milliseconds(std::llround(seconds * 1000)));
}

void StillsPhoneSource::beginShowing(const PhoneDevice& device, ShowCompletion completion) {
  device_ = device;
  const std::int64_t generation = ++generation_;
  std::weak_ptr<int> life = life_;
  screenshot(device, [this, life, generation, completion = std::move(completion)](std::optional<QImage> image,
                                                                                  std::optional<PhoneError> error) {
    if (life.expired() || generation != generation_) return;
    if (!image) {
      device_.reset();
      return completion(error.value_or(PhoneError{
          PhoneError::Kind::failed, L10n::localized(QStringLiteral("The phone stopped sending its screen."))}));
    }
    display(*image);
    previewTimer_ = std::make_unique<QTimer>();
    QObject::connect(previewTimer_.get(), &QTimer::timeout, [this] { previewTick(); });
    previewTimer_->start(std::chrono::milliseconds(std::llround(previewInterval_ * 1000)));
    completion(std::nullopt);
  });
}

void StillsPhoneSource::display(const QImage& image) {
  ++previewFrames_;
  preview_ = image;
  if (handler_) handler_->appendVideo(image);
  if (image.size() != videoSize_) {
    videoSize_ = image.size();
    if (device_) {
      for (PhoneDevice& listed : devices_) {
        if (listed.id != device_->id) continue;
        listed.pixelSize = videoSize_;
        sizeLearned(listed);
        if (onDevicesChanged) onDevicesChanged();
        break;
      }
    }
    if (onVideoSizeChanged) onVideoSizeChanged();
  }
  if (onPreviewChanged) onPreviewChanged();
}

void StillsPhoneSource::previewTick() {
  if (!device_ || capturingPreview_ || previewPaused()) return;
  capturingPreview_ = true;
  const std::int64_t generation = generation_;
  std::weak_ptr<int> life = life_;
  screenshot(*device_, [this, life, generation](std::optional<QImage> image, std::optional<PhoneError>) {
    if (life.expired() || generation != generation_) return;
    capturingPreview_ = false;
    // A failed preview keeps the last frame up.
    if (image && !previewPaused()) display(*image);
  });
}

void StillsPhoneSource::hide() {
  ++generation_;
  previewTimer_.reset();
  capturingPreview_ = false;
  device_.reset();
  preview_ = QImage();
  videoSize_ = QSize();
}

void StillsPhoneSource::captureFrame(FrameCompletion completion) {
  if (!device_) return completion(std::nullopt);
  screenshot(*device_, [completion = std::move(completion)](std::optional<QImage> image, std::optional<PhoneError>) {
    completion(std::move(image));
  });
}

bool StillsPhoneSource::applyDevices(std::vector<PhoneDevice> fresh, bool otherChange) {
  for (PhoneDevice& device : fresh) {
    for (const PhoneDevice& old : devices_) {
      if (old.id != device.id) continue;
      device.pixelSize = old.pixelSize;
      device.scale = old.scale;
      if (device.pixelSize) sizeLearned(device);
      break;
    }
  }
  if (fresh == devices_ && !otherChange) return false;
  devices_ = std::move(fresh);
  if (device_) {
    const QString shown = device_->id;
    const bool listed =
        std::any_of(devices_.begin(), devices_.end(), [&](const PhoneDevice& d) { return d.id == shown; });
    if (!listed) {
      const bool quiet = lossReportedElsewhere();
      hide();
      if (!quiet && onError) onError(PhoneError{PhoneError::Kind::disconnected, {}});
    }
  }
  if (onDevicesChanged) onDevicesChanged();
  return true;
}

void StillsPhoneSource::stop() {
  listTimer_.reset();
  hide();
}

}  // namespace pictavo
