#include "recording/interface/recording_devices.h"

#include "capture/engine/recording/camera_capture.h"
#include "capture/engine/recording/pulse_audio_capture.h"
#include "foundation/l10n/l10n.h"
#include "platform/dispatch/dispatch_queue.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace pictavo {

namespace RecordingDevices {

namespace {

struct DeviceListing {
  std::mutex lock;
  std::optional<Snapshot> last;
  std::vector<std::function<void(const Snapshot&)>> waiting;
  bool running = false;
};

DeviceListing& listing() {
  static DeviceListing shared;
  return shared;
}

DispatchQueue& listingQueue() {
  static DispatchQueue queue(QStringLiteral("Orbeni.RecordingDevices.list"));
  return queue;
}

Snapshot listNow() { return {microphones(), cameras()}; }

}  // namespace

std::function<Snapshot()>& lister() {
  static std::function<Snapshot()> current = &listNow;
  return current;
}

std::function<void()>& onListed() {
  static std::function<void()> hook;
  return hook;
}

std::optional<Snapshot> snapshot() {
  std::lock_guard guard(listing().lock);
  return listing().last;
}

bool noCameraFound() {
  const std::optional<Snapshot> last = snapshot();
  return last && last->cameras.empty();
}

std::vector<Device> microphones() {
  std::vector<Device> devices;
  for (const auto& source : PulseAudioCapture::sources()) devices.push_back({source.name, source.description});
  return devices;
}

std::vector<Device> cameras() {
  std::vector<Device> devices;
  for (const auto& camera : CameraCapture::devices())
    devices.push_back({QString::fromStdString(camera.path.string()), camera.name});
  return devices;
}

void refresh(std::function<void(const Snapshot&)> done) {
  auto& shared = listing();
  {
    std::lock_guard guard(shared.lock);
    if (done) shared.waiting.push_back(std::move(done));
    if (shared.running) return;
    shared.running = true;
  }
  const auto list = lister();
  listingQueue().async([list] {
    const Snapshot found = list ? list() : Snapshot{};
    auto& shared = listing();
    std::vector<std::function<void(const Snapshot&)>> callbacks;
    {
      std::lock_guard guard(shared.lock);
      shared.last = found;
      shared.running = false;
      callbacks.swap(shared.waiting);
    }
    MainQueue::async([callbacks = std::move(callbacks), found] {
      if (const auto& listed = onListed()) listed();
      for (const auto& callback : callbacks) callback(found);
    });
  });
}

Menu menu(const std::vector<Device>& devices, const QString& firstTitle, const std::optional<QString>& selectedID) {
  Menu model;
  model.titles << firstTitle;
  model.ids.push_back(std::nullopt);
  for (const Device& device : devices) {
    model.titles << device.name;
    model.ids.push_back(device.id);
  }
  const auto listed = [&] {
    return std::any_of(devices.begin(), devices.end(), [&](const Device& device) { return device.id == *selectedID; });
  };
  if (selectedID && !listed()) {
    model.titles << L10n::localized(QStringLiteral("Unavailable device"));
    model.ids.push_back(selectedID);
  }
  std::map<QString, int> seen;
  for (QString& title : model.titles) {
    const int count = ++seen[title];
    if (count >= 2) title += QStringLiteral(" (%1)").arg(count);
  }
  const auto found = std::find(model.ids.begin(), model.ids.end(), selectedID);
  model.selected = found == model.ids.end() ? 0 : int(found - model.ids.begin());
  return model;
}

void resetForTesting() {
  std::lock_guard guard(listing().lock);
  listing().last.reset();
}

}  // namespace RecordingDevices

QString microphoneTitle(const std::optional<QString>& id, const std::vector<RecordingDevices::Device>& devices) {
  if (!id) return L10n::localized(QStringLiteral("No Microphone"));
  for (const auto& device : devices)
    if (device.id == *id) return device.name;
  return L10n::localized(QStringLiteral("Microphone Not Connected"));
}

}  // namespace pictavo
