#include "app/recording_selection_launch.h"

#include "app/permissions.h"
#include "app/shell_services.h"
#include "foundation/l10n/l10n.h"
#include "foundation/settings/app_settings.h"
#include "recording/interface/recording_access.h"
#include "recording/interface/recording_devices.h"
#include "recording/interface/recording_selection_overlay.h"
#include "recording/session/recording_settings.h"

namespace pictavo {

namespace {

RecordingAccess::Status accessStatus(RecordingAccess::MediaType type) {
  const Permission permission = type == RecordingAccess::MediaType::audio ? Permission::microphone : Permission::camera;
  const auto& probe = Permissions::probe();
  if (!probe.deviceStatus) return RecordingAccess::Status::authorized;
  switch (probe.deviceStatus(permission)) {
    case Permissions::DeviceStatus::authorized: return RecordingAccess::Status::authorized;
    case Permissions::DeviceStatus::denied: return RecordingAccess::Status::denied;
    case Permissions::DeviceStatus::notDetermined: return RecordingAccess::Status::notDetermined;
  }
  return RecordingAccess::Status::notDetermined;
}

void openSelection(bool gif) {
  auto& overlay = RecordingSelectionOverlay::shared();
  RecordingSelectionOverlay::Setup setup;
  setup.options = RecordingSettings::recordingOptions(AppSettings::shared());
  if (gif) setup.options.format = RecordingFormat::gif;
  setup.keystrokesAllowed = RecordingAccess::canListenToKeys()();
  setup.lastSource = RecordingSettings::recordingLastSource(AppSettings::shared());
  overlay.onChange = [](const RecordingOptions& options) {
    RecordingSettings::setRecordingOptions(AppSettings::shared(), options);
  };
  overlay.onStart = [](const RecordingTarget&) {
    notAvailable(L10n::localized(QStringLiteral("Screen recording")));
  };
  overlay.onCancel = nullptr;
  overlay.begin(setup);
}

}  // namespace

void installRecordingSelection(ShellServices& services) {
  RecordingAccess::authorizationStatus() = accessStatus;
  RecordingAccess::requestAccess() = [](RecordingAccess::MediaType type, std::function<void(bool)> completion) {
    Permissions::request(type == RecordingAccess::MediaType::audio ? Permission::microphone : Permission::camera,
                         std::move(completion));
  };
  RecordingAccess::canListenToKeys() = [] { return Permissions::hasInputMonitoring(); };
  RecordingDevices::refresh();
  services.beginRecordingSelection = openSelection;
  if (!services.toggleRecording) {
    services.toggleRecording = [] {
      auto& overlay = RecordingSelectionOverlay::shared();
      if (overlay.isOpen()) overlay.close();
      else openSelection(false);
    };
  }
}

}  // namespace pictavo
