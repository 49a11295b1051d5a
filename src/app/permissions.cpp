#include "app/permissions.h"

#include "app/shell_settings.h"
#include "app/shell_text.h"
#include "capture/engine/capture_platform.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/display/session_kind.h"
#include "platform/notifications/notification_center.h"
#include "recording/interface/recording_devices.h"

#include <QDir>
#include <QGuiApplication>

#include <unistd.h>

namespace pictavo {
namespace {

const QString screenAnswerKey = QStringLiteral("Orbeni.PortalScreenAnswer");

bool portalAnswered() {
  const auto answer = ShellSettings::shared().defaults().value(screenAnswerKey);
  return answer && std::holds_alternative<bool>(*answer) && std::get<bool>(*answer);
}

// One portal screenshot, off the main thread: the portal may wait for the user.
void askPortalForScreen(std::function<void(bool)> answered) {
  CapturePlatform::queue().async([answered = std::move(answered)] {
    const std::shared_ptr<display::DisplayServer> server = CapturePlatform::sharedDisplayServer();
    const bool picture = server && server->grabScreen(QRect(0, 0, 1, 1), {}, false).has_value();
    MainQueue::async([answered, picture] { answered(picture); });
  });
}

bool anyReadable(const QString& folder, const QStringList& patterns) {
  const QDir dir(folder);
  for (const QString& name : dir.entryList(patterns, QDir::System | QDir::Files))
    if (::access(dir.filePath(name).toLocal8Bit().constData(), R_OK) == 0) return true;
  return false;
}

// Asks the sound server through the device listing, which the setup bar shows too: the server may be reached
// through PULSE_SERVER, a client.conf or a socket of another name, with or without /dev/snd.
Permissions::DeviceStatus microphoneStatus() {
  const std::optional<RecordingDevices::Snapshot> devices = RecordingDevices::snapshot();
  if (!devices) return Permissions::DeviceStatus::notDetermined;
  return devices->microphones.empty() ? Permissions::DeviceStatus::denied : Permissions::DeviceStatus::authorized;
}

bool cameraAnswers() { return anyReadable(QStringLiteral("/dev"), {QStringLiteral("video*")}); }

std::vector<bool>& lastPosted() {
  static std::vector<bool> list;
  return list;
}

void postChange() { NotificationCenter::defaultCenter().post(Permissions::didChangeNotification); }

bool isDevice(Permission permission) {
  return permission == Permission::microphone || permission == Permission::camera;
}

}  // namespace

namespace Permissions {

Probe liveProbe() {
  const bool wayland = display::sessionKind() == display::SessionKind::wayland;
  Probe live{[wayland](Permission permission) {
               if (!wayland) return true;
               return permission == Permission::screenRecording && portalAnswered();
             },
             [](Permission permission) {
               if (permission == Permission::microphone) return microphoneStatus();
               return cameraAnswers() ? DeviceStatus::authorized : DeviceStatus::denied;
             },
             wayland,
             {}};
  if (wayland) live.askScreen = askPortalForScreen;
  return live;
}

Probe& probe() {
  static Probe current = liveProbe();
  return current;
}

bool isGranted(Permission permission) {
  if (isDevice(permission)) return probe().deviceStatus(permission) == DeviceStatus::authorized;
  return probe().preflight(permission);
}

bool hasEventControl() { return isGranted(Permission::eventControl); }
bool hasMicrophone() { return isGranted(Permission::microphone); }
bool hasCamera() { return isGranted(Permission::camera); }
bool hasInputMonitoring() { return isGranted(Permission::inputMonitoring); }

bool needsRequest(Permission permission) {
  if (isDevice(permission)) return probe().deviceStatus(permission) == DeviceStatus::notDetermined;
  return !isUnavailable(permission) && !isGranted(permission);
}

bool isUnavailable(Permission permission) {
  return probe().wayland && (permission == Permission::eventControl || permission == Permission::inputMonitoring);
}

std::optional<QString> missing(Permission permission) {
  if (isGranted(permission)) return std::nullopt;
  if (isUnavailable(permission)) return shellText("Not available on Wayland.");
  switch (permission) {
    case Permission::microphone: return shellText("No microphone found.");
    case Permission::camera:
      if (!QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files).isEmpty())
        return shellText("Your account can't open the camera. Add it to the video group, then log in again.");
      return shellText("No camera found.");
    case Permission::screenRecording: return probe().askScreen ? std::nullopt : std::optional(shellText("Not available."));
    case Permission::eventControl:
    case Permission::inputMonitoring: return std::nullopt;
  }
  return std::nullopt;
}

void rememberScreenAnswer(bool answered) {
  ShellSettings::shared().settings().setKey(UserDefaults::Value(answered), screenAnswerKey, false);
}

namespace {

// Asks the portal for the screen when that can still help; `answered` gets its answer afterwards.
bool askScreenIfNeeded(Permission permission, std::function<void(bool)> answered) {
  if (permission != Permission::screenRecording || isGranted(permission) || !probe().askScreen) return false;
  probe().askScreen([answered = std::move(answered)](bool picture) {
    rememberScreenAnswer(picture);
    postChange();
    if (answered) answered(picture);
  });
  return true;
}

}  // namespace

bool request(Permission permission) {
  // Only the portal can show a question; otherwise the answer is the check itself.
  const bool granted = isGranted(permission);
  askScreenIfNeeded(permission, {});
  postChange();
  return granted;
}

void request(Permission permission, std::function<void(bool)> completion) {
  if (permission == Permission::microphone && probe().deviceStatus(permission) == DeviceStatus::notDetermined) {
    // Not listed yet: the answer comes with the listing, off the main thread.
    RecordingDevices::refresh([completion = std::move(completion)](const RecordingDevices::Snapshot&) {
      if (completion) completion(isGranted(Permission::microphone));
    });
    return;
  }
  if (isDevice(permission)) {
    if (completion) completion(isGranted(permission));
    return;
  }
  if (askScreenIfNeeded(permission, completion)) {
    postChange();
    return;
  }
  const bool granted = request(permission);
  if (completion) completion(granted);
}

void snapshot() {
  std::vector<bool> list;
  for (Permission permission : allCases<Permission>()) list.push_back(isGranted(permission));
  if (!lastPosted().empty() && lastPosted() == list) return;
  lastPosted() = list;
  postChange();
}

std::optional<QUrl> settingsURL(Permission) { return std::nullopt; }

void resetSnapshotForTesting() { lastPosted().clear(); }

}  // namespace Permissions
}  // namespace pictavo
