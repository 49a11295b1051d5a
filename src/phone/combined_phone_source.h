#pragma once

// Several phone sources as one: their device lists merged in order, every per-phone call routed to the source
// that lists the phone, and only that source's errors and size changes passed on.

#include "phone/phone_source.h"

namespace pictavo {

class CombinedPhoneSource final : public PhoneSource {
 public:
  explicit CombinedPhoneSource(std::vector<std::shared_ptr<PhoneSource>> sources);
  // The iPhone source, then the Android source, each with its defaults.
  static std::shared_ptr<CombinedPhoneSource> makeDefault();

  std::vector<PhoneDevice> devices() const override;
  void show(const PhoneDevice& device, ShowCompletion completion) override;
  void hide() override;
  void captureFrame(FrameCompletion completion) override;
  bool needsAdb() const override;
  bool hasListed() const override;
  void stop() override;
  QImage preview() const override { return active_ ? active_->preview() : QImage(); }
  QSize videoSize() const override { return active_ ? active_->videoSize() : QSize(); }
  void setRecordingHandler(std::shared_ptr<PhoneSampleHandler> handler) override;
  std::shared_ptr<PhoneSampleHandler> recordingHandler() const override;
  PhoneDeviceRecording* deviceRecording() override { return active_ ? active_->deviceRecording() : nullptr; }

 private:
  std::vector<std::shared_ptr<PhoneSource>> sources_;
  std::shared_ptr<PhoneSource> active_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace pictavo
