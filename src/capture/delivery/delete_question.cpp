#include "capture/delivery/delete_question.h"

#include "foundation/l10n/l10n.h"

namespace pictavo {

DeleteQuestion DeleteQuestion::forCaptures(int count, bool recordings) {
  if (count == 1) {
    if (recordings)
      return {L10n::localized(QStringLiteral("Delete this recording?")),
              L10n::localized(QStringLiteral("The video will be deleted and can't be recovered. Files you saved or "
                                             "exported aren't affected."))};
    return {L10n::localized(QStringLiteral("Delete this screenshot?")),
            L10n::localized(QStringLiteral("The image and its editable project will be deleted and can't be "
                                           "recovered. Files you exported aren't affected."))};
  }
  if (recordings)
    return {L10n::localized(QStringLiteral("Delete %d recordings?"), {count}),
            L10n::localized(QStringLiteral("The videos will be deleted and can't be recovered. Files you saved or "
                                           "exported aren't affected."))};
  return {L10n::localized(QStringLiteral("Delete %d screenshots?"), {count}),
          L10n::localized(QStringLiteral("The images and their editable projects will be deleted and can't be "
                                         "recovered. Files you exported aren't affected."))};
}

}  // namespace pictavo
