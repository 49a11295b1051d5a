#include "pins/favorite_colors.h"

#include "foundation/settings/app_settings.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(FavoriteColorsTest, ToggleRemovesEveryEqualEntryAndAppendsOtherwise) {
  AppSettings& settings = AppSettings::shared();
  settings.setFavoriteColors({"#00FF00", "#FF0000", "#FF0000"});
  toggleFavoriteColor(settings, "#FF0000");
  EXPECT_EQ(settings.favoriteColors(), QStringList{"#00FF00"});
  toggleFavoriteColor(settings, "#FF0000");
  EXPECT_EQ(settings.favoriteColors(), (QStringList{"#00FF00", "#FF0000"}));
  // The comparison is exact: lower-case digits are another entry.
  settings.setFavoriteColors({"#ff0000"});
  toggleFavoriteColor(settings, "#FF0000");
  EXPECT_EQ(settings.favoriteColors(), (QStringList{"#ff0000", "#FF0000"}));
}

TEST(FavoriteColorsTest, AFullListTakesNoNinthColourButStillLosesOneOfItsEight) {
  AppSettings& settings = AppSettings::shared();
  QStringList eight;
  for (int i = 0; i < 8; ++i) eight << QStringLiteral("#0000%1").arg(i * 16, 2, 16, QLatin1Char('0')).toUpper();
  settings.setFavoriteColors(eight);
  toggleFavoriteColor(settings, "#123456");
  EXPECT_EQ(settings.favoriteColors(), eight);
  toggleFavoriteColor(settings, eight[3]);
  eight.removeAt(3);
  EXPECT_EQ(settings.favoriteColors(), eight);
}

}  // namespace
}  // namespace pictavo
