#include "phone/combined_phone_source.h"

#include "phone/android_phone_source.h"
#include "phone/usb_phone_source.h"

namespace pictavo {

CombinedPhoneSource::CombinedPhoneSource(std::vector<std::shared_ptr<PhoneSource>> sources)
    : sources_(std::move(sources)) {
  std::weak_ptr<int> life = life_;
  for (const std::shared_ptr<PhoneSource>& source : sources_) {
    PhoneSource* from = source.get();
    source->onDevicesChanged = [this, life] {
      if (!life.expired() && onDevicesChanged) onDevicesChanged();
    };
    source->onVideoSizeChanged = [this, life, from] {
      if (!life.expired() && active_.get() == from && onVideoSizeChanged) onVideoSizeChanged();
    };
    source->onPreviewChanged = [this, life, from] {
      if (!life.expired() && active_.get() == from && onPreviewChanged) onPreviewChanged();
    };
    source->onError = [this, life, from](PhoneError error) {
      if (!life.expired() && active_.get() == from && onError) onError(std::move(error));
    };
  }
}

std::shared_ptr<CombinedPhoneSource> CombinedPhoneSource::makeDefault() {
  return std::make_shared<CombinedPhoneSource>(std::vector<std::shared_ptr<PhoneSource>>{
      std::make_shared<PhoneDeviceSource>(), std::make_shared<AndroidPhoneSource>()});
}

std::vector<PhoneDevice> CombinedPhoneSource::devices() const {
  std::vector<PhoneDevice> all;
  for (const auto& source : sources_) {
    for (PhoneDevice& device : source->devices()) all.push_back(std::move(device));
  }
  return all;
}

void CombinedPhoneSource::show(const PhoneDevice& device, ShowCompletion completion) {
  hide();
  for (const auto& source : sources_) {
    const std::vector<PhoneDevice> listed = source->devices();
    if (std::none_of(listed.begin(), listed.end(), [&](const PhoneDevice& d) { return d.id == device.id; })) continue;
    active_ = source;
    return source->show(device, std::move(completion));
  }
  completion(PhoneError{PhoneError::Kind::disconnected, {}});
}

void CombinedPhoneSource::hide() {
  if (!active_) return;
  active_->hide();
  active_.reset();
}

void CombinedPhoneSource::captureFrame(FrameCompletion completion) {
  if (!active_) return completion(std::nullopt);
  active_->captureFrame(std::move(completion));
}

bool CombinedPhoneSource::hasListed() const {
  return std::ranges::all_of(sources_, [](const auto& source) { return source->hasListed(); });
}

bool CombinedPhoneSource::needsAdb() const {
  return std::any_of(sources_.begin(), sources_.end(), [](const auto& source) { return source->needsAdb(); });
}

void CombinedPhoneSource::stop() {
  hide();
  for (const auto& source : sources_) source->stop();
}

void CombinedPhoneSource::setRecordingHandler(std::shared_ptr<PhoneSampleHandler> handler) {
  // Without a shown phone there is nobody to hand pictures to; the handler is not kept for later.
  if (active_) active_->setRecordingHandler(std::move(handler));
}

std::shared_ptr<PhoneSampleHandler> CombinedPhoneSource::recordingHandler() const {
  return active_ ? active_->recordingHandler() : nullptr;
}

}  // namespace pictavo
