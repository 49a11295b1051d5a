#pragma once

// What the adb and iPhone-tools sources share: they mirror a phone by fetching one screenshot after another,
// list phones by asking a tool, and drop results that belong to an older show.

#include "phone/phone_source.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>

class QTimer;

namespace pictavo {

// A screenshot's PNG (or whatever the tool wrote) as a picture; null when it can't be read. Any thread.
QImage decodePhoneScreenshot(const QByteArray& bytes);

class StillsPhoneSource : public PhoneSource {
 public:
  using ScreenshotCompletion = std::function<void(std::optional<QImage> image, std::optional<PhoneError> error)>;

  ~StillsPhoneSource() override;

  std::vector<PhoneDevice> devices() const override { return devices_; }
  bool hasListed() const override { return listed_; }
  void hide() override;
  void captureFrame(FrameCompletion completion) override;
  QImage preview() const override { return preview_; }
  QSize videoSize() const override { return videoSize_; }
  void setRecordingHandler(std::shared_ptr<PhoneSampleHandler> handler) override { handler_ = std::move(handler); }
  std::shared_ptr<PhoneSampleHandler> recordingHandler() const override { return handler_; }
  void stop() override;

  std::int64_t previewFrames() const { return previewFrames_; }

 protected:
  explicit StillsPhoneSource(double previewInterval);

  // One full-size screenshot of `device`; the completion runs on the main thread.
  virtual void screenshot(const PhoneDevice& device, ScreenshotCompletion completion) = 0;
  // The preview holds its last frame while this answers true.
  virtual bool previewPaused() const { return false; }
  // The phone went away and its loss is reported some other way than by `onError`.
  virtual bool lossReportedElsewhere() const { return false; }
  // A listed device whose screen size just became known; the iPhone source re-reads the kind.
  virtual void sizeLearned(PhoneDevice&) const {}

  // Shows `device` once its first screenshot is up; the completion is dropped when a newer show or hide took over.
  void beginShowing(const PhoneDevice& device, ShowCompletion completion);
  // A fresh listing: known sizes and scales carried over, the shown phone hidden when it is gone. True when the
  // list changed (and the owner was told).
  bool applyDevices(std::vector<PhoneDevice> fresh, bool otherChange = false);
  // Runs `tick` every `seconds` until stop().
  void startListing(double seconds, std::function<void()> tick);
  // A listing has ended, with phones or without.
  void markListed() { listed_ = true; }

  std::vector<PhoneDevice> devices_;

  bool listed_ = false;
  std::optional<PhoneDevice> device_;
  std::int64_t generation_ = 0;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);

 private:
  void display(const QImage& image);
  void previewTick();

  double previewInterval_;
  std::unique_ptr<QTimer> listTimer_;
  std::unique_ptr<QTimer> previewTimer_;
  bool capturingPreview_ = false;
  std::int64_t previewFrames_ = 0;
  QImage preview_;
  QSize videoSize_;
  std::shared_ptr<PhoneSampleHandler> handler_;
};

}  // namespace pictavo
