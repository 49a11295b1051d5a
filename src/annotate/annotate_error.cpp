#include "annotate/annotate_error.h"

#include "annotate/localized_text.h"

namespace pictavo {

QString AnnotateError::message() const {
  switch (kind) {
    case Kind::decoding:
      return localizedText("The data couldn’t be read because it isn’t in the correct format.");
    case Kind::invalidProject:
      return localizedText(
          "This project can’t be opened because its format, version or image size isn’t supported.");
    case Kind::budgetExceeded:
      return localizedText("This project holds more annotation data than Pictavo can open.");
    case Kind::imageUnavailable:
      return localizedText("The image couldn't be read or rendered.");
  }
  return {};
}

}  // namespace pictavo
