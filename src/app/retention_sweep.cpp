#include "app/retention_sweep.h"

#include "app/shell_text.h"
#include "capture/store/capture_store.h"
#include "capture/store/capture_work.h"
#include "media/export/quick_export.h"

#include <QThreadPool>

namespace pictavo {

RetentionSweep::Hooks RetentionSweep::liveHooks() {
  Hooks hooks;
  hooks.now = [] { return QDateTime::currentDateTimeUtc(); };
  hooks.inBackground = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); };
  hooks.sweepDragFiles = [] {
    if (const auto& sweep = ShellServices::shared().sweepDragFiles) sweep();
  };
  hooks.entries = [](std::function<void(std::optional<std::vector<HistoryEntryRef>>)> answer) {
    if (const auto& entries = ShellServices::shared().historyEntries) entries(std::move(answer));
    else answer(std::nullopt);
  };
  // On the capture work queue, so the sweep and the removal are ordered with saves and imports and count as
  // pending work.
  hooks.sweepLeftovers = [] {
    CaptureWork::perform<bool>(shellText("Loading…"), 0, true, [] {
      CaptureStore::shared().removeLeftovers(QDateTime::currentDateTimeUtc());
      // Killed exports and renders leave their partial files among the quick exports.
      QuickExport::sweepOnce();
      return true;
    }, [](bool) {});
  };
  hooks.submitRemoval = [](int days) {
    const auto remove = ShellServices::shared().removeExpired;
    if (!remove) return;
    CaptureWork::perform<bool>(shellText("Loading…"), 0, true, [remove, days] {
      remove(days);
      return true;
    }, [](bool) {});
  };
  return hooks;
}

void RetentionSweep::run() {
  if (hooks_.inBackground && hooks_.sweepDragFiles) hooks_.inBackground(hooks_.sweepDragFiles);
  if (hooks_.sweepLeftovers) hooks_.sweepLeftovers();

  const int days = settings_.retentionDays();
  if (days < 1) return;
  const QDateTime cutoff = hooks_.now().addSecs(-static_cast<qint64>(days) * secondsPerDay);
  // The answer may come after this sweep is gone: it keeps only what it needs, never `this`.
  hooks_.entries([settings = &settings_, submit = hooks_.submitRemoval, days,
                  cutoff](std::optional<std::vector<HistoryEntryRef>> entries) {
    if (settings->retentionDays() != days) return;  // changed while the entries loaded
    if (!entries) return;
    const bool anyExpired = std::any_of(entries->begin(), entries->end(),
                                        [&](const HistoryEntryRef& entry) { return entry.createdAt < cutoff; });
    if (anyExpired && submit) submit(days);
  });
}

}  // namespace pictavo
