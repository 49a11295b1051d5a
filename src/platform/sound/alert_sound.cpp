#include "platform/sound/alert_sound.h"

#include <QApplication>

#include <canberra.h>

namespace pictavo::platform {
namespace {

// The X bell is muted on most desktops and does nothing on Wayland, so the theme's bell through the sound
// server comes first.
class DesktopAlertSound final : public AlertSoundOutput {
 public:
  ~DesktopAlertSound() override { close(); }

  bool playEvent(const std::string& eventId, const std::string& description) override {
    if (!open()) return false;
    const int played = ca_context_play(context_, 0, CA_PROP_EVENT_ID, eventId.c_str(), CA_PROP_EVENT_DESCRIPTION,
                                       description.c_str(), nullptr);
    // A server gone since is reconnected at the next alert.
    if (played != CA_SUCCESS && played != CA_ERROR_NOTFOUND) close();
    return played == CA_SUCCESS;
  }

  void ringBell() override { QApplication::beep(); }

 private:
  // Opened at each alert until a sound server answers: one may start after us.
  bool open() {
    if (context_) return true;
    if (ca_context_create(&context_) != CA_SUCCESS) {
      context_ = nullptr;
      return false;
    }
    // The sound server only: through ALSA libcanberra writes its errors where there is no sound card, and a
    // sound nobody hears would count as played.
    ca_context_set_driver(context_, "pulse");
    ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Pictavo", CA_PROP_APPLICATION_ID,
                            "pictavo", nullptr);
    if (ca_context_open(context_) != CA_SUCCESS) {
      close();
      return false;
    }
    return true;
  }

  void close() {
    if (context_) ca_context_destroy(context_);
    context_ = nullptr;
  }

  ca_context* context_ = nullptr;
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
