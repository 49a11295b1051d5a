#include "app/voice_installation.h"

#include "app/permissions.h"
#include "capture/session/session_services.h"
#include "editor/window/editor_hooks.h"
#include "foundation/settings/app_settings.h"
#include "platform/dispatch/dispatch_queue.h"
#include "settings/settings_services.h"
#include "voice/spoken_label_views.h"
#include "voice/spoken_label_controller.h"
#include "voice/voice_settings.h"

namespace pictavo {

void installVoice() {
  SpokenLabelServices& live = SpokenLabelController::liveServices();
  // The microphone counts as granted when the sound server offers a source.
  live.microphoneStatus = [] {
    switch (Permissions::probe().deviceStatus(Permission::microphone)) {
      case Permissions::DeviceStatus::authorized:
        return MicrophoneStatus::authorized;
      case Permissions::DeviceStatus::denied:
        return MicrophoneStatus::denied;
      case Permissions::DeviceStatus::notDetermined:
        break;
    }
    return MicrophoneStatus::notDetermined;
  };
  live.requestMicrophone = [](std::function<void(bool)> done) {
    Permissions::request(Permission::microphone, [done = std::move(done)](bool granted) {
      MainQueue::async([done, granted] { done(granted); });
    });
  };
  SessionServices::shared().spokenLabels = SpokenLabelController::factory();
  EditorHooks::shared().spokenLabels = SpokenLabelController::factory();
  SettingsServices::shared().makeSpokenLabelSwitch = [] {
    return static_cast<QWidget*>(new SpokenLabelSettingsSwitch(AppSettings::shared()));
  };
  SettingsServices::shared().spokenLabelsUseRelay = [] { return voiceRelay(AppSettings::shared()).has_value(); };
}

}  // namespace pictavo
