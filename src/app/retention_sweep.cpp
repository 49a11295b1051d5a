#include "app/retention_sweep.h"

#include "app/shell_text.h"
#include "platform/dispatch/dispatch_queue.h"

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
  hooks.submitRemoval = [](int days) {
    static DispatchQueue removals(QStringLiteral("Orbeni.RetentionSweep.removal"));
    removals.async([days] {
      if (const auto& remove = ShellServices::shared().removeExpired) remove(days);
    });
  };
  return hooks;
}

void RetentionSweep::run() {
  if (hooks_.inBackground && hooks_.sweepDragFiles) hooks_.inBackground(hooks_.sweepDragFiles);

  const int days = settings_.retentionDays();
  if (days < 1) return;
  const QDateTime cutoff = hooks_.now().addSecs(-static_cast<qint64>(days) * secondsPerDay);
  hooks_.entries([this, days, cutoff](std::optional<std::vector<HistoryEntryRef>> entries) {
    if (settings_.retentionDays() != days) return;  // changed while the entries loaded
    if (!entries) return;
    const bool anyExpired = std::any_of(entries->begin(), entries->end(),
                                        [&](const HistoryEntryRef& entry) { return entry.createdAt < cutoff; });
    if (anyExpired) hooks_.submitRemoval(days);
  });
}

}  // namespace pictavo
