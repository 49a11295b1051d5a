#include "platform/sound/alert_sound.h"

#include <QApplication>

#include <canberra.h>

namespace pictavo::platform {
namespace {

// The X bell is muted on most desktops and does nothing on Wayland, so the theme's bell through the sound
// server comes first.
class DesktopAlertSound final : public AlertSoundOutput {
 public:
  ~DesktopAlertSound() override {
    if (context_) ca_context_destroy(context_);
  }

  bool playEvent(const std::string& eventId, const std::string& description) override {
    if (!open()) return false;
    return ca_context_play(context_, 0, CA_PROP_EVENT_ID, eventId.c_str(), CA_PROP_EVENT_DESCRIPTION,
                           description.c_str(), nullptr) == CA_SUCCESS;
  }

  void ringBell() override { QApplication::beep(); }

 private:
  bool open() {
    if (context_) return true;
    if (failed_) return false;
    if (ca_context_create(&context_) != CA_SUCCESS) {
      context_ = nullptr;
      failed_ = true;
      return false;
    }
    ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Pictavo", CA_PROP_APPLICATION_ID,
                            "pictavo", nullptr);
    if (ca_context_open(context_) != CA_SUCCESS) {
      ca_context_destroy(context_);
      context_ = nullptr;
      failed_ = true;
      return false;
    }
    return true;
  }

  ca_context* context_ = nullptr;
  bool failed_ = false;
};

AlertSoundOutput*& replaced() {
  static AlertSoundOutput* output = nullptr;
  return output;
}

AlertSoundOutput& output() {
  if (replaced()) return *replaced();
  static const std::unique_ptr<AlertSoundOutput> desktop = makeDesktopAlertSound();
  return *desktop;
}

}  // namespace

std::unique_ptr<AlertSoundOutput> makeDesktopAlertSound() { return std::make_unique<DesktopAlertSound>(); }

void alertSound() {
  AlertSoundOutput& out = output();
  if (!out.playEvent("bell", "Alert")) out.ringBell();
}

AlertSoundOutput* setAlertSoundOutput(AlertSoundOutput* output) {
  AlertSoundOutput* previous = replaced();
  replaced() = output;
  return previous;
}

}  // namespace pictavo::platform
