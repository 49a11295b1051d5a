#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace pictavo {

// How `IdleMemoryRelease` watches the resident size, checked `every` so often.
struct IdleMemoryGrowth {
  std::function<std::int64_t()> resident;  // bytes
  std::function<bool()> busy;              // work in flight: its memory is still in use
  std::int64_t margin = std::int64_t(64) << 20;
  std::chrono::milliseconds every{30'000};
};

// Once the user has left Pictavo alone for `quiet`, what the allocator's arenas keep of freed pictures (a
// capture's, an editor's, the History's thumbnails) goes back to the system: an hour of use leaves a hundred
// megabytes or more there. Any key, click, wheel or window shown or hidden starts the wait again, so captures
// in a row keep reusing that memory; one release per pause. Work nobody clicks for (assistants' captures and
// exports, the command line) is watched by `Growth`: once no work runs and the user is not at it, a resident
// size grown by `margin` since the last release is released too.
class IdleMemoryRelease : public QObject {
 public:
  using Growth = IdleMemoryGrowth;

  // `release` runs on the interface thread and should hand the trimming off it.
  IdleMemoryRelease(std::chrono::milliseconds quiet, std::function<void()> release, QObject* parent = nullptr,
                    Growth growth = {});

  // Watches the whole application's events for the user's activity.
  static void install();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void released();
  void checkGrowth();

  std::function<void()> release_;
  QTimer quiet_;
  Growth growth_;
  QTimer check_;
  // The resident size after the last release (read at the check after it).
  std::optional<std::int64_t> baseline_;
};

}  // namespace pictavo
