#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

// The microphones and cameras a recording can use. Listing asks the sound server and the video devices,
// which can stall, so the interface lists off the main thread and shows the last snapshot meanwhile.
namespace RecordingDevices {

struct Device {
  QString id;
  QString name;
  bool operator==(const Device&) const = default;
};

struct Snapshot {
  std::vector<Device> microphones;
  std::vector<Device> cameras;
  bool operator==(const Snapshot&) const = default;
};

// The last listed devices; none before the first listing ends. Reading it lists nothing.
std::optional<Snapshot> snapshot();
// A listing ended and found no camera. "Default Camera" stands for cameras not listed yet: after such a listing
// there is none to offer or show, in the recording bar's menu and pill and in Settings alike.
bool noCameraFound();
// Lists now and blocks: sound-server input sources (monitors left out) and video capture devices.
std::vector<Device> microphones();
std::vector<Device> cameras();
// Lists on a queue of its own, keeps the result as the snapshot and then runs `done` on the main thread.
// Listings asked for while one runs share its result.
void refresh(std::function<void(const Snapshot&)> done = nullptr);

// A device pop-up: the first entry stands for no particular device; a chosen device that is gone stays as
// "Unavailable device" and is selected; repeated titles are numbered "Name (2)".
struct Menu {
  QStringList titles;
  std::vector<std::optional<QString>> ids;
  int selected = 0;
  bool operator==(const Menu&) const = default;
};
Menu menu(const std::vector<Device>& devices, const QString& firstTitle, const std::optional<QString>& selectedID);

// Runs on the main thread after every listing, whoever asked for it, before the askers' callbacks: the shell
// tells its permission observers when a device came or went.
std::function<void()>& onListed();
// How devices are listed; tests replace it. Runs off the main thread.
std::function<Snapshot()>& lister();
// For tests: forget the snapshot.
void resetForTesting();

}  // namespace RecordingDevices

// The text naming the chosen microphone: "No Microphone" without one, its name when it is listed, else
// "Microphone Not Connected".
QString microphoneTitle(const std::optional<QString>& id, const std::vector<RecordingDevices::Device>& devices);

}  // namespace pictavo
