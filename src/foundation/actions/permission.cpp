#include "foundation/actions/permission.h"

#include "foundation/l10n/l10n.h"

namespace pictavo {

QString title(Permission permission) {
  switch (permission) {
    case Permission::screenRecording: return L10n::localized(QStringLiteral("Screen Recording"));
    case Permission::eventControl: return L10n::localized(QStringLiteral("Accessibility"));
    case Permission::microphone: return L10n::localized(QStringLiteral("Microphone"));
    case Permission::camera: return L10n::localized(QStringLiteral("Camera"));
    case Permission::inputMonitoring: return L10n::localized(QStringLiteral("Reading Keystrokes"));
  }
  return {};
}

}  // namespace pictavo
