#pragma once

// iPhones and iPads on the cable, through the iPhone tools (idevice_id, ideviceinfo, idevicescreenshot). Linux
// gets no live video of an iPhone's screen: the preview is a run of screenshots, about one a second, and a
// recording is made from them, without the phone's sound.

#include "phone/stills_phone_source.h"

#include <QProcessEnvironment>

#include <map>

namespace pictavo {

class PhoneDeviceSource final : public StillsPhoneSource {
 public:
  explicit PhoneDeviceSource(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                             double listInterval = 2.0, double previewInterval = 0.4);

  // Whether the tools that list iPhones and take their screenshots are on the search path.
  static bool toolsInstalled(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
  // iPad by its class or name, else by a screen closer to square than 1.65; else iPhone.
  static PhoneDevice::Kind kindOf(const QString& deviceClass, const QString& name, std::optional<QSize> pixelSize);

  void show(const PhoneDevice& device, ShowCompletion completion) override;
  bool needsAdb() const override { return false; }
  // Asks the tools for the connected phones now (the timer does so every list interval).
  void refresh();

 protected:
  void screenshot(const PhoneDevice& device, ScreenshotCompletion completion) override;
  void sizeLearned(PhoneDevice& device) const override;

 private:
  struct Info {
    QString name;
    QString deviceClass;
  };
  void learnInfo(const QStringList& ids);
  void publish(const QStringList& ids);

  std::optional<QString> listTool_;
  std::optional<QString> infoTool_;
  std::optional<QString> screenshotTool_;
  std::map<QString, Info> info_;
  bool listing_ = false;
};

}  // namespace pictavo
