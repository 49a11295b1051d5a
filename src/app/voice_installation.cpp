#include "app/voice_installation.h"

#include "app/permissions.h"
#include "capture/session/session_services.h"
#include "editor/window/editor_hooks.h"
#include "foundation/settings/app_settings.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/log/log.h"
#include "recording/interface/recording_devices.h"
#include "settings/settings_services.h"
#include "speech/local_speech_stream.h"
#include "voice/microphone_capture.h"
#include "voice/spoken_label_views.h"
#include "voice/spoken_label_controller.h"
#include "voice/voice_settings.h"

#include <QGuiApplication>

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
  // Every listing tells the controllers when the microphone came or went, whoever asked for it: a toggle made
  // after a silent listing would otherwise miss the next change.
  RecordingDevices::onListed() = [] { Permissions::snapshot(); };
  live.refreshMicrophone = [](std::function<void()> done) {
    RecordingDevices::refresh([done = std::move(done)](const RecordingDevices::Snapshot&) {
      if (done) done();
    });
  };
  // A microphone plugged in while Pictavo was in the background counts once Pictavo is active again.
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp, [](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) SpokenLabelController::liveServices().refreshMicrophone(nullptr);
  });
  // Before the statics go: open microphones close and on-device recognisers stop, each waited for a second at
  // most, so that a stalled sound server or recogniser cannot hold the exit.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] {
    using namespace std::chrono_literals;
    const Log log(QStringLiteral("SpokenLabels"));
    if (!MicrophoneCapture::closeAll(1s)) log.error(QStringLiteral("The sound server did not close the microphone in time"));
    if (!LocalSpeechStream::stopAll(1s)) log.error(QStringLiteral("An on-device recogniser did not stop in time"));
  });
  SessionServices::shared().spokenLabels = SpokenLabelController::factory();
  SessionServices::shared().prepareSpokenLabels = [] {
    SpokenLabelController::prepareAhead(AppSettings::shared(), SpokenLabelController::liveServices());
  };
  EditorHooks::shared().spokenLabels = SpokenLabelController::factory();
  SettingsServices::shared().makeSpokenLabelSwitch = [] {
    return static_cast<QWidget*>(new SpokenLabelSettingsSwitch(AppSettings::shared()));
  };
  SettingsServices::shared().spokenLabelsUseRelay = [] { return voiceRelay(AppSettings::shared()).has_value(); };
}

}  // namespace pictavo
