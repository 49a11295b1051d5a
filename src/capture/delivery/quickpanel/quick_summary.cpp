#include "capture/delivery/quickpanel/quick_summary.h"

#include "capture/store/capture_entry.h"
#include "foundation/actions/key_combo.h"
#include "foundation/l10n/l10n.h"

#include <QStringList>

namespace pictavo {

QString quickSummaryText(int recordings, int screenshots) {
  QStringList parts;
  if (recordings >= 1)
    parts << (recordings == 1 ? L10n::localized(QStringLiteral("1 recording"))
                              : L10n::localized(QStringLiteral("%d recordings"), {recordings}));
  if (screenshots > 0 || recordings == 0)
    parts << (screenshots == 1 ? L10n::localized(QStringLiteral("1 screenshot"))
                               : L10n::localized(QStringLiteral("%d screenshots"), {screenshots}));
  return parts.join(QStringLiteral(" · "));
}

bool isLongCapture(const CaptureEntry* entry) {
  if (!entry) return false;
  if (entry->kind == CaptureKind::scrolling) return true;
  return entry->pixelHeight >= 3 * entry->pixelWidth;
}

QString quickTooltip(const QString& label, std::optional<std::uint32_t> commandKey) {
  const QString text = L10n::localized(label);
  if (!commandKey) return text;
  return text + QStringLiteral("  ") + KeyCombo{*commandKey, KeyCombo::command}.displayString();
}

}  // namespace pictavo
