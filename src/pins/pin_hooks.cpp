#include "pins/pin_hooks.h"

#include "foundation/l10n/l10n.h"
#include "foundation/widgets/feedback/toast.h"

namespace pictavo {

PinHooks& PinHooks::shared() {
  static PinHooks hooks;
  return hooks;
}

void pinFeatureUnavailable(const QString& feature) {
  Toast::show(L10n::localized(QStringLiteral("Not available yet")), feature,
              QStringLiteral("exclamationmark.triangle"));
}

}  // namespace pictavo
