#pragma once

#include "app/shell_services.h"
#include "app/shell_settings.h"

#include <QDateTime>

#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

// Keeps leftovers in check: stale drag files and the history's own leftovers (folders being deleted, saves and
// renames a crash cut short, recordings staged but not filed) always, and history entries older than the
// retention period when one is set. The sweep only decides when to ask; the history store does the deleting.
class RetentionSweep {
 public:
  static constexpr qint64 secondsPerDay = 86'400;

  struct Hooks {
    std::function<QDateTime()> now;
    // Runs `work` off the main thread.
    std::function<void(std::function<void()>)> inBackground;
    // Stale drag files; runs in the background.
    std::function<void()> sweepDragFiles;
    // Queues the store's leftover sweep on the capture work queue.
    std::function<void()> sweepLeftovers;
    // The history entries, answered on the main thread (nothing on error).
    std::function<void(std::function<void(std::optional<std::vector<HistoryEntryRef>>)>)> entries;
    // Queues the store's removal of entries older than `days` on the capture work queue.
    std::function<void(int days)> submitRemoval;
  };

  // The sweep of the running application, over the shell services.
  static Hooks liveHooks();

  RetentionSweep(ShellSettings& settings, Hooks hooks) : settings_(settings), hooks_(std::move(hooks)) {}

  void run();

 private:
  ShellSettings& settings_;
  Hooks hooks_;
};

}  // namespace pictavo
