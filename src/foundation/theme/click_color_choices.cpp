#include "foundation/theme/click_color_choices.h"

#include "foundation/l10n/l10n.h"
#include "foundation/theme/color_code.h"
#include "foundation/theme/theme.h"

namespace pictavo {

std::vector<ClickColorChoice> clickColorChoices() {
  return {{ColorCode::hexString(QColor(Theme::hudWarning())), L10n::localized(QStringLiteral("Yellow"))},
          {ColorCode::hexString(QColor(Theme::hudDanger())), L10n::localized(QStringLiteral("Red"))},
          {ColorCode::hexString(QColor(58, 141, 255)), L10n::localized(QStringLiteral("Blue"))}};
}

}  // namespace pictavo
