#pragma once

#include "foundation/actions/key_combo.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace pictavo {

class HotKeyGrabber;

// A small set of temporary global shortcuts that live only while a transient interface needs them (a
// recording's pause key, the quick panel's keys under the pointer). Every set shares one grabber of its
// own, apart from the application's permanent shortcuts. Main thread only.
class RecordingHotKeys {
 public:
  RecordingHotKeys() = default;
  ~RecordingHotKeys();
  RecordingHotKeys(const RecordingHotKeys&) = delete;
  RecordingHotKeys& operator=(const RecordingHotKeys&) = delete;

  // False when this set already holds the combination or the desktop refuses it (another client holds it).
  bool register_(const KeyCombo& combo, std::function<void()> handler);
  void unregisterAll();
  bool isEmpty() const { return registered_.empty(); }
  bool holds(const KeyCombo& combo) const;

  // The identifier handed out last; it grows across sets and failed registrations.
  static std::uint32_t lastID();
  // Replaces the shared grabber (tests); nullptr makes the system's on next use.
  static void setGrabber(std::unique_ptr<HotKeyGrabber> grabber);
  // A press of identifier `id`: its handler runs on a later turn of the main queue, if it is still there.
  static void handlePress(std::uint32_t id);

 private:
  std::vector<std::pair<KeyCombo, std::uint32_t>> registered_;
};

}  // namespace pictavo
