#include "pins/favorite_colors.h"

#include "foundation/settings/app_settings.h"

namespace pictavo {

void toggleFavoriteColor(AppSettings& settings, const QString& hex) {
  QStringList colors = settings.favoriteColors();
  if (colors.contains(hex)) colors.removeAll(hex);
  else if (colors.size() < AppSettings::favoriteColorLimit) colors.append(hex);
  settings.setFavoriteColors(colors);
}

}  // namespace pictavo
