#include "app/permissions.h"

#include "app/shell_text.h"
#include "platform/notifications/notification_center.h"

#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>

#include <unistd.h>

#include <cstdlib>

namespace pictavo {
namespace {

bool onX11() {
  const char* session = std::getenv("XDG_SESSION_TYPE");
  if (session && QLatin1StringView(session) == QLatin1StringView("wayland")) return false;
  return !std::getenv("WAYLAND_DISPLAY") || std::getenv("DISPLAY");
}

bool anyReadable(const QString& folder, const QStringList& patterns) {
  const QDir dir(folder);
  for (const QString& name : dir.entryList(patterns, QDir::System | QDir::Files))
    if (::access(dir.filePath(name).toLocal8Bit().constData(), R_OK) == 0) return true;
  return false;
}

bool microphoneAnswers() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    const QString pulse = QString::fromLocal8Bit(runtime) + QStringLiteral("/pulse/native");
    if (::access(pulse.toLocal8Bit().constData(), R_OK | W_OK) == 0) return true;
  }
  return anyReadable(QStringLiteral("/dev/snd"), {QStringLiteral("pcmC*D*c")});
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

QString title(Permission permission) {
  switch (permission) {
    case Permission::screenRecording: return shellText("Screen Recording");
    case Permission::eventControl: return shellText("Accessibility");
    case Permission::microphone: return shellText("Microphone");
    case Permission::camera: return shellText("Camera");
    case Permission::inputMonitoring: return shellText("Input Monitoring");
  }
  return {};
}

namespace Permissions {

Probe liveProbe() {
  return {[](Permission) { return onX11(); },
          [](Permission permission) {
            const bool answers = permission == Permission::camera ? cameraAnswers() : microphoneAnswers();
            return answers ? DeviceStatus::authorized : DeviceStatus::denied;
          }};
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
  return !isGranted(permission);
}

bool request(Permission permission) {
  // Nothing on this desktop shows a question: the answer is the check itself.
  const bool granted = isGranted(permission);
  postChange();
  return granted;
}

void request(Permission permission, std::function<void(bool)> completion) {
  if (isDevice(permission)) {
    if (completion) completion(isGranted(permission));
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

void openSettings(Permission permission) {
  if (const std::optional<QUrl> url = settingsURL(permission)) QDesktopServices::openUrl(*url);
}

void resetSnapshotForTesting() { lastPosted().clear(); }

}  // namespace Permissions
}  // namespace pictavo
