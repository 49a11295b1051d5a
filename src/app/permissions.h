#pragma once

#include "foundation/actions/permission.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

// The access the application needs. On X11 screen capture, posting events and listening to input need no
// grant; the microphone and the camera count as granted when a device answers. On Wayland the screen is
// granted once the desktop portal answered a screenshot with a picture (asking takes one, so a desktop that
// asks once asks then); posting events and listening to input are never possible there.
namespace Permissions {

inline const QString didChangeNotification = QStringLiteral("Orbeni.PermissionsChanged");

enum class DeviceStatus { notDetermined, denied, authorized };

// How the checks reach the system; tests replace it.
struct Probe {
  std::function<bool(Permission)> preflight;               // screen, events, input
  std::function<DeviceStatus(Permission)> deviceStatus;    // microphone, camera
  // A Wayland session: events and input are out of reach, the screen is asked of the portal.
  bool wayland = false;
  // Takes one screenshot through the portal and calls back on the main thread whether a picture came.
  std::function<void(std::function<void(bool)>)> askScreen;
};
Probe& probe();
Probe liveProbe();

bool isGranted(Permission permission);
bool hasEventControl();
bool hasMicrophone();
bool hasCamera();
bool hasInputMonitoring();
bool needsRequest(Permission permission);
// True where the desktop offers no way at all to grant it (posting events and listening to input on Wayland).
bool isUnavailable(Permission permission);
// What the computer lacks for a permission that is off and that nothing in Pictavo can turn on (no
// microphone, a camera the account may not read, events on Wayland); none when it is on or can be asked.
std::optional<QString> missing(Permission permission);
// The portal's latest answer to a screenshot, kept across launches; what `liveProbe` reads on Wayland.
void rememberScreenAnswer(bool answered);
// Posts "Orbeni.PermissionsChanged" once before answering.
bool request(Permission permission);
void request(Permission permission, std::function<void(bool)> completion);
// Re-checks all five and posts the change notification when the list differs from the last one posted.
void snapshot();
// The desktop has no privacy pane for these: there is no link to open.
std::optional<QUrl> settingsURL(Permission permission);

// For tests: forget the last posted list.
void resetSnapshotForTesting();

}  // namespace Permissions
}  // namespace pictavo
