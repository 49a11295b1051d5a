#pragma once

#include <QDateTime>

#include <functional>

namespace pictavo {

class AppSettings;
class CaptureIndex;
class CaptureStore;

// A new number of days to keep captures: counts what it would remove (asking first when that is anything),
// stores it and removes with the same cut-off it counted against, so nothing it never counted goes.
struct RetentionChange {
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
  // "Delete N older captures now?", answered later through `answered(confirmed)`; by default the application's
  // confirmation, shown without a loop of its own.
  std::function<void(int count, int days, std::function<void(bool)> answered)> confirm;
  // Removes what is older than `days` before `cutoffNow`; by default on the capture work queue.
  std::function<void(int days, const QDateTime& cutoffNow)> remove;

  // `done(kept)` runs on the main thread: false when the user declined, or the history could not be read or the
  // choice not stored (then the error was shown and nothing removed).
  void choose(AppSettings& settings, CaptureStore& store, CaptureIndex& index, int days,
              std::function<void(bool kept)> done) const;
};

}  // namespace pictavo
