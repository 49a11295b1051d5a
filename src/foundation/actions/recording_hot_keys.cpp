#include "foundation/actions/recording_hot_keys.h"

#include "platform/dispatch/dispatch_queue.h"
#include "platform/x11/hot_key_grabber.h"

#include <algorithm>

namespace pictavo {
namespace {

struct SharedHotKeys {
  std::unique_ptr<HotKeyGrabber> grabber;
  std::map<std::uint32_t, std::function<void()>> handlers;
  std::uint32_t lastID = 0;
};

SharedHotKeys& sharedHotKeys() {
  static SharedHotKeys shared;
  return shared;
}

HotKeyGrabber& sharedGrabber() {
  SharedHotKeys& shared = sharedHotKeys();
  if (!shared.grabber) {
    shared.grabber = HotKeyGrabber::makeSystem();
    shared.grabber->onPress = [](int id, double) { RecordingHotKeys::handlePress(static_cast<std::uint32_t>(id)); };
  }
  return *shared.grabber;
}

}  // namespace

RecordingHotKeys::~RecordingHotKeys() { unregisterAll(); }

bool RecordingHotKeys::holds(const KeyCombo& combo) const {
  return std::any_of(registered_.begin(), registered_.end(), [&](const auto& entry) { return entry.first == combo; });
}

bool RecordingHotKeys::register_(const KeyCombo& combo, std::function<void()> handler) {
  if (holds(combo)) return false;
  SharedHotKeys& shared = sharedHotKeys();
  const std::uint32_t id = ++shared.lastID;
  if (!sharedGrabber().grab(static_cast<int>(id), combo.keyCode, combo.modifiers)) return false;
  shared.handlers[id] = std::move(handler);
  registered_.emplace_back(combo, id);
  return true;
}

void RecordingHotKeys::unregisterAll() {
  if (registered_.empty()) return;
  SharedHotKeys& shared = sharedHotKeys();
  for (const auto& [combo, id] : registered_) {
    if (shared.grabber) shared.grabber->ungrab(static_cast<int>(id));
    shared.handlers.erase(id);
  }
  registered_.clear();
}

std::uint32_t RecordingHotKeys::lastID() { return sharedHotKeys().lastID; }

void RecordingHotKeys::setGrabber(std::unique_ptr<HotKeyGrabber> grabber) {
  SharedHotKeys& shared = sharedHotKeys();
  shared.grabber = std::move(grabber);
  if (shared.grabber)
    shared.grabber->onPress = [](int id, double) { RecordingHotKeys::handlePress(static_cast<std::uint32_t>(id)); };
}

void RecordingHotKeys::handlePress(std::uint32_t id) {
  // Looked up when it runs: a set emptied meanwhile leaves nothing to call.
  MainQueue::async([id] {
    auto& handlers = sharedHotKeys().handlers;
    const auto found = handlers.find(id);
    if (found == handlers.end()) return;
    const auto handler = found->second;
    if (handler) handler();
  });
}

}  // namespace pictavo
