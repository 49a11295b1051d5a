#include "annotate/annotate_error.h"

#include "foundation/l10n/l10n.h"

namespace pictavo {

QString AnnotateError::message() const {
  switch (kind) {
    case Kind::decoding:
      return L10n::lookup("The data couldn’t be read because it isn’t in the correct format.");
    case Kind::invalidProject:
      return L10n::lookup(
          "This project can’t be opened because its format, version or image size isn’t supported.");
    case Kind::budgetExceeded:
      return L10n::lookup("This project holds more annotation data than Pictavo can open.");
    case Kind::imageUnavailable:
      return L10n::lookup("The image couldn't be read or rendered.");
  }
  return {};
}

}  // namespace pictavo
