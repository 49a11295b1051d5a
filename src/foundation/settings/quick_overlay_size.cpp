#include "foundation/settings/quick_overlay_size.h"

#include "foundation/l10n/l10n.h"

namespace pictavo {

QString title(QuickOverlaySize size) {
  switch (size) {
    case QuickOverlaySize::standard: return L10n::localized(QStringLiteral("Standard"));
    case QuickOverlaySize::compact: return L10n::localized(QStringLiteral("Compact"));
  }
  return {};
}

}  // namespace pictavo
