#include "annotate/spoken_label_look.h"

#include "foundation/l10n/l10n.h"

namespace pictavo {

SpokenLabelLook SpokenLabelLook::of(SpokenLabelAvailability availability) {
  const bool on = availability == SpokenLabelAvailability::on;
  SpokenLabelLook look;
  look.symbol = on ? QStringLiteral("mic.fill")
                   : availability == SpokenLabelAvailability::off ? QStringLiteral("mic.slash") : QStringLiteral("mic");
  look.accent = on;
  look.value = L10n::localized(on ? QStringLiteral("On") : QStringLiteral("Off"));
  switch (availability) {
    case SpokenLabelAvailability::microphoneDenied:
      look.warningDot = true;
      look.toolTip = L10n::localized(QStringLiteral("Microphone access is off. Turn it on in your desktop's sound settings."));
      break;
    case SpokenLabelAvailability::noSpeechModel:
      look.warningDot = true;
      look.toolTip = noSpeechModelText();
      look.value = L10n::localized(QStringLiteral("Unavailable"));
      break;
    case SpokenLabelAvailability::speechPaused:
      look.warningDot = true;
      look.toolTip = L10n::localized(QStringLiteral("Spoken labels aren't available right now. Try again later."));
      look.value = L10n::localized(QStringLiteral("Unavailable"));
      break;
    default:
      look.toolTip = L10n::localized(on ? QStringLiteral("Speak After Each Shape: On")
                                        : QStringLiteral("Speak After Each Shape: Off"));
      break;
  }
  return look;
}

QString SpokenLabelLook::noSpeechModelText() {
  return L10n::localized(QStringLiteral("Spoken labels need a speech model for your language, and none is installed."));
}

}  // namespace pictavo
