#include "app/recording_selection_launch.h"

#include "app/permission_prompt.h"
#include "app/permissions.h"
#include "app/recording_session_launch.h"
#include "app/shell_services.h"
#include "app/shell_text.h"
#include "recording/interface/recording_access.h"
#include "recording/interface/recording_devices.h"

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

}  // namespace

void installRecordingSelection(ShellServices& services) {
  RecordingAccess::authorizationStatus() = accessStatus;
  RecordingAccess::requestAccess() = [](RecordingAccess::MediaType type, std::function<void(bool)> completion) {
    Permissions::request(type == RecordingAccess::MediaType::audio ? Permission::microphone : Permission::camera,
                         std::move(completion));
  };
  RecordingAccess::canListenToKeys() = [] { return Permissions::hasInputMonitoring(); };
  RecordingAccess::canSeeClicks() = [] { return Permissions::hasInputMonitoring(); };
  RecordingAccess::explainInputAccess() = [] {
    PermissionPrompt::present(Permission::inputMonitoring, shellText("Clicks and keystrokes need an X11 session"),
                              shellText("Pictavo shows clicks and keystrokes in recordings only with it."),
                              QString(), QStringLiteral("permission.input"), ShellSettings::shared(),
                              PermissionPrompt::system());
  };
  RecordingDevices::refresh();
  installRecordingSession(services);
}

}  // namespace pictavo
