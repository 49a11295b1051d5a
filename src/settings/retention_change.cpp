#include "settings/retention_change.h"

#include "capture/store/capture_index.h"
#include "capture/store/capture_store.h"
#include "capture/store/capture_work.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"

namespace pictavo {
namespace {

void askToDelete(int count, int days, std::function<void(bool)> answered) {
  CaptureUI::ask(
      L10n::localized(QStringLiteral("Delete %d older captures now?"), {count}),
      L10n::localized(QStringLiteral("Captures older than %d days will be deleted now and from then on. Exported "
                                     "files aren't affected."),
                      {days}),
      L10n::localized(QStringLiteral("Delete")), std::move(answered));
}

void removeQueued(CaptureStore& store, int days, const QDateTime& cutoffNow) {
  CaptureWork::perform<int>(L10n::localized(QStringLiteral("Loading…")), 0, true,
                            [&store, days, cutoffNow] { return store.removeExpired(days, cutoffNow); }, [](int) {});
}

}  // namespace

void RetentionChange::choose(AppSettings& settings, CaptureStore& store, CaptureIndex& index, int days,
                             std::function<void(bool kept)> done) const {
  if (days == settings.retentionDays()) {
    done(true);
    return;
  }
  const RetentionChange change = *this;
  // The question opens from the listing's answer and is answered from the main loop, never inside it.
  index.entries([&settings, &store, change, days, done](const CaptureIndex::Listing& result) {
    const QDateTime asked = change.now();
    const auto apply = [&settings, &store, change, days, done, asked] {
      settings.setRetentionDays(days);
      // Unsaved (the write failed and was shown), the old choice still holds: nothing goes.
      if (settings.retentionDays() != days) return done(false);
      if (change.remove)
        change.remove(days, asked);
      else
        removeQueued(store, days, asked);
      done(true);
    };
    if (days == 0) return apply();
    if (!result) {
      CaptureUI::present(result.error());
      return done(false);
    }
    const QDateTime cutoff = asked.addSecs(-qint64(days) * 86'400);
    int older = 0;
    for (const CaptureEntry& entry : (*result)->entries)
      if (entry.createdAt < cutoff) ++older;
    if (older == 0) return apply();
    const auto answered = [apply, done](bool confirmed) { confirmed ? apply() : done(false); };
    change.confirm ? change.confirm(older, days, answered) : askToDelete(older, days, answered);
  });
}

}  // namespace pictavo
