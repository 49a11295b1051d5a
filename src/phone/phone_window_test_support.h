#pragma once

#include "foundation/settings/app_settings.h"
#include "foundation/theme/theme_color.h"
#include "phone/phone_source.h"
#include "phone/phone_window.h"
#include "platform/testing/kept_settings.h"

#include <QCoreApplication>

#include <expected>
#include <string>
#include <vector>

namespace pictavo::testing {

// A phone source whose shows, frames and recordings the test answers.
class ScriptedSource final : public PhoneSource, public PhoneDeviceRecording {
 public:
  std::vector<PhoneDevice> list;
  std::vector<std::string> calls;
  std::optional<PhoneError> showError;
  ShowCompletion pendingShow;
  bool holdShows = false;
  QImage frame;
  std::expected<QString, QString> movie = std::unexpected(QStringLiteral("unset"));

  std::vector<PhoneDevice> devices() const override { return list; }
  void show(const PhoneDevice& device, ShowCompletion completion) override {
    calls.push_back("show " + device.id.toStdString());
    if (holdShows) {
      pendingShow = std::move(completion);
      return;
    }
    completion(showError);
  }
  void hide() override { calls.push_back("hide"); }
  void captureFrame(FrameCompletion completion) override { completion(frame); }
  bool needsAdb() const override { return true; }
  void stop() override { calls.push_back("stop"); }
  QImage preview() const override { return frame; }
  QSize videoSize() const override { return frame.size(); }
  // False: the phone is recorded on this computer from the pictures handed to the recording handler.
  bool recordsOnPhone = true;
  std::shared_ptr<PhoneSampleHandler> handler;
  PhoneDeviceRecording* deviceRecording() override { return recordsOnPhone ? this : nullptr; }
  void setRecordingHandler(std::shared_ptr<PhoneSampleHandler> h) override { handler = std::move(h); }
  std::shared_ptr<PhoneSampleHandler> recordingHandler() const override { return handler; }

  double maximumDuration() const override { return 180; }
  void startRecording(StartCompletion completion) override {
    calls.push_back("record");
    completion(std::nullopt);
  }
  void stopRecording(StopCompletion completion) override {
    calls.push_back("stop recording");
    completion(movie);
  }
  void cancelRecording() override { calls.push_back("cancel"); }
};

// Closes the phone window if one is open, and lets its controller go.
inline void closePhoneWindow() {
  if (PhoneCaptureWindowController* controller = PhoneCaptureWindowController::current()) controller->window()->close();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// And the window, its services and the appearance; the window closes first, as what it saves is put back too.
struct KeptPhoneWindowState {
  KeptSettings settings{AppSettings::shared().defaults()};
  PhoneWindowServices services = PhoneWindowServices::shared();
  SystemAppearance appearance = SystemAppearance::current();

  ~KeptPhoneWindowState() {
    closePhoneWindow();
    PhoneWindowServices::shared() = services;
    SystemAppearance::setCurrent(appearance);
  }
};

}  // namespace pictavo::testing
