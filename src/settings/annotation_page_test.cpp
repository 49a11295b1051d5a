#include "annotate/beautify_style.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "settings/settings_page_test_support.h"

#include <QComboBox>

namespace pictavo {
namespace {

using AnnotationPageTest = SettingsPageTest;

// The default-style list: the built-in presets, the saved ones with new names, and "Custom" for a default that
// none of them has, selected; choosing an entry stores its style.
TEST_F(AnnotationPageTest, TheStyleListNamesEachPresetOnceAndCustomForAnyOtherStyle) {
  const std::span<const BeautifyPreset> builtIn = BeautifyPreset::builtIn();
  ASSERT_GE(builtIn.size(), 2u);
  QStringList builtInNames;
  for (const BeautifyPreset& preset : builtIn) builtInNames << preset.name;
  BeautifyStyle handMade = builtIn[0].style;
  handMade.padding = 17;
  handMade.background = QStringLiteral("#123456");
  BeautifyStyle saved = builtIn[0].style;
  saved.cornerRadius = 3;
  const BeautifyPreset mine{QStringLiteral("Mine"), saved};
  const BeautifyPreset sameName{builtIn[1].name, handMade};  // hidden by the built-in of that name

  const struct Case {
    const char* name;
    std::vector<BeautifyPreset> presets;
    BeautifyStyle stored;
    QStringList extra;  // after the built-in names
    int selected;
  } cases[] = {
      {"a built-in style", {}, builtIn[1].style, {}, 1},
      {"a style of its own", {}, handMade, {"Custom"}, int(builtIn.size())},
      {"a saved preset", {mine}, saved, {"Mine"}, int(builtIn.size())},
      {"a saved preset named like a built-in one", {sameName, mine}, handMade, {"Mine", "Custom"}, int(builtIn.size()) + 1},
  };
  AppSettings& settings = AppSettings::shared();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings.setBeautifyPresets(std::span<const BeautifyPreset>(c.presets));
    settings.setBeautify(c.stored);
    show(SettingsSection::annotation);
    auto* styles = find<QComboBox>("settings.beautifyPreset");
    ASSERT_TRUE(styles);
    QStringList names;
    for (int i = 0; i < styles->count(); ++i) names << styles->itemText(i);
    EXPECT_EQ(names, builtInNames + c.extra);
    EXPECT_EQ(styles->currentIndex(), c.selected);

    // Another entry and back: each stores its own style, "Custom" the one it stands for.
    styles->setCurrentIndex(0);
    Q_EMIT styles->activated(0);
    EXPECT_EQ(settings.beautify<BeautifyPreset>(), builtIn[0].style);
    styles->setCurrentIndex(c.selected);
    Q_EMIT styles->activated(c.selected);
    EXPECT_EQ(settings.beautify<BeautifyPreset>(), c.stored);
  }
}

TEST_F(AnnotationPageTest, AColorSwatchStoresItsPlaceAndIsTheOnlyOneChosen) {
  AppSettings::shared().setAnnotationColorIndex(0);
  show(SettingsSection::annotation);
  auto* third = find<SwatchButton>("settings.color.2");
  ASSERT_TRUE(third);
  EXPECT_TRUE(find<SwatchButton>("settings.color.0")->isChosen());
  third->click();
  EXPECT_EQ(AppSettings::shared().annotationColorIndex(), 2);
  int chosen = 0;
  for (SwatchButton* swatch : controller->page()->findChildren<SwatchButton*>())
    if (swatch->objectName().startsWith(QStringLiteral("settings.color."))) chosen += swatch->isChosen();
  EXPECT_EQ(chosen, 1);
  EXPECT_TRUE(third->isChosen());
}

}  // namespace
}  // namespace pictavo
