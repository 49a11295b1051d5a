#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace pictavo {

// Once the user has left Pictavo alone for `quiet`, what the allocator's arenas keep of freed pictures (a
// capture's, an editor's, the History's thumbnails) goes back to the system: an hour of use leaves a hundred
// megabytes or more there. Any key, click, wheel or window shown or hidden starts the wait again, so captures
// in a row keep reusing that memory; one release per pause.
class IdleMemoryRelease : public QObject {
 public:
  // `release` runs on the interface thread and should hand the trimming off it.
  IdleMemoryRelease(std::chrono::milliseconds quiet, std::function<void()> release, QObject* parent = nullptr);

  // Watches the whole application's events for the user's activity.
  static void install();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTimer quiet_;
};

}  // namespace pictavo
