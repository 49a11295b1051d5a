#pragma once

// Android phones through adb: listed every couple of seconds, mirrored by repeated screenshots, recorded by
// the phone's own screen recorder and copied over when the recording stops.

#include "phone/adb_runner.h"
#include "phone/stills_phone_source.h"

#include <map>

namespace pictavo {

class AndroidPhoneSource final : public StillsPhoneSource, public PhoneDeviceRecording {
 public:
  struct Listing {
    std::vector<PhoneDevice> ready;      // in state "device" or "unauthorized", in line order
    std::map<QString, QString> pending;  // serial to state, for every phone not in state "device"
    bool operator==(const Listing&) const = default;
  };

  explicit AndroidPhoneSource(std::shared_ptr<AdbRunner> runner = ProcessAdbRunner::makeDefault(),
                              double listInterval = 2.0, double previewInterval = 0.4);
  ~AndroidPhoneSource() override;

  static Listing parseDevices(const QString& text);
  static std::optional<double> parseDensity(const QString& text);

  void show(const PhoneDevice& device, ShowCompletion completion) override;
  void hide() override;
  bool needsAdb() const override { return !runner_->adbPath(); }
  PhoneDeviceRecording* deviceRecording() override { return device_ ? this : nullptr; }
  // Asks adb for its phones now (the timer does so every list interval); the list is read off the main thread.
  void refresh();
  // A listing is under way: adb was asked, or its answer is being read.
  bool isListing() const { return listing_; }

  double maximumDuration() const override { return 180; }
  void startRecording(StartCompletion completion) override;
  void stopRecording(StopCompletion completion) override;
  void cancelRecording() override;

 protected:
  void screenshot(const PhoneDevice& device, ScreenshotCompletion completion) override;
  bool previewPaused() const override { return recording_ != nullptr; }
  bool lossReportedElsewhere() const override { return recording_ != nullptr; }

 private:
  struct Recording;

  void applyListing(Listing listing);

  std::shared_ptr<AdbRunner> runner_;
  std::map<QString, QString> pendingStates_;
  bool listing_ = false;
  std::shared_ptr<Recording> recording_;
  bool recordingLost_ = false;
};

}  // namespace pictavo
