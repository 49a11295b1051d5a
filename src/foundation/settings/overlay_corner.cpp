#include "foundation/settings/overlay_corner.h"

#include "foundation/l10n/l10n.h"

namespace pictavo {

QString title(OverlayCorner corner) {
  switch (corner) {
    case OverlayCorner::bottomRight: return L10n::localized(QStringLiteral("Bottom Right"));
    case OverlayCorner::bottomLeft: return L10n::localized(QStringLiteral("Bottom Left"));
    case OverlayCorner::topRight: return L10n::localized(QStringLiteral("Top Right"));
    case OverlayCorner::topLeft: return L10n::localized(QStringLiteral("Top Left"));
  }
  return {};
}

}  // namespace pictavo
