#include "annotate/spoken_label_look.h"

#include "foundation/l10n/l10n.h"

namespace pictavo {

SpokenLabelLook SpokenLabelLook::of(SpokenLabelAvailability availability) {
  const bool on = availability == SpokenLabelAvailability::on;
  const bool denied = availability == SpokenLabelAvailability::microphoneDenied;
  SpokenLabelLook look;
  look.symbol = on ? QStringLiteral("mic.fill")
                   : availability == SpokenLabelAvailability::off ? QStringLiteral("mic.slash") : QStringLiteral("mic");
  look.accent = on;
  look.warningDot = denied;
  look.toolTip = denied ? L10n::localized(QStringLiteral("Microphone access is off. Turn it on in your desktop's sound settings."))
                        : L10n::localized(on ? QStringLiteral("Speak After Each Shape: On")
                                             : QStringLiteral("Speak After Each Shape: Off"));
  look.value = L10n::localized(on ? QStringLiteral("On") : QStringLiteral("Off"));
  return look;
}

}  // namespace pictavo
