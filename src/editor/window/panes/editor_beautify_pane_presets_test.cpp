#include "editor/window/panes/editor_beautify_pane.h"

#include "annotate/appearance_preset.h"
#include "capture/store/document_test_support.h"
#include "editor/window/editor_test_support.h"
#include "editor/window/editing_canvas.h"
#include "foundation/widgets/buttons/editor_pill_button.h"
#include "editor/window/panes/beautify_preset_files.h"
#include "editor/window/panes/beautify_preset_rows.h"
#include "foundation/widgets/buttons/switch_control.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/kept_settings.h"

#include <QCheckBox>
#include <QDir>
#include <QPointer>
#include <QSlider>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

std::vector<BeautifyPreset> stored() { return AppSettings::shared().beautifyPresets<BeautifyPreset>(); }

std::vector<QString> storedNames() {
  std::vector<QString> names;
  for (const BeautifyPreset& preset : stored()) names.push_back(preset.name);
  return names;
}

void storeNumbered(int count) {
  std::vector<BeautifyPreset> presets;
  for (int i = 1; i <= count; ++i) {
    BeautifyStyle style;
    style.padding = i;
    presets.push_back({QStringLiteral("P%1").arg(i), style});
  }
  AppSettings::shared().setBeautifyPresets(std::span<const BeautifyPreset>(presets));
}

class BeautifyPresetsTest : public ::testing::Test {
 protected:
  void TearDown() override { Toast::hide(); }
  EditorBeautifyPane& pane() {
    if (!pane_) {
      pane_ = std::make_unique<EditorBeautifyPane>(canvas);
      pane_->refresh();
    }
    return *pane_;
  }
  std::optional<BeautifyStyle> style() const { return canvas.document().beautify; }
  static QString toastTitle() {
    if (!Toast::panel() || !Toast::panel()->isVisible()) return {};
    return firstSubview<Label>(Toast::panel(), QStringLiteral("toast.title"))->text();
  }
  // The titles of the pill buttons, row by row.
  std::vector<std::vector<QString>> rows() {
    std::vector<std::vector<QString>> out;
    for (QWidget* row : pane().presetRows()->arrangedViews()) {
      std::vector<QString> titles;
      for (QWidget* view : static_cast<StackView*>(row)->arrangedViews()) titles.push_back(static_cast<QAbstractButton*>(view)->text());
      out.push_back(titles);
    }
    return out;
  }

  // The presets and the automatic beautify choices the tests store.
  testing::KeptSettings keptSettings{AppSettings::shared().defaults()};
  EditingCanvas canvas{testsupport::editorDocument()};
  std::unique_ptr<EditorBeautifyPane> pane_;
};

TEST(BeautifyPresetRows, FlowsAtMostTwoButtonsARowInOrder) {
  struct Case {
    std::vector<double> widths;
    double available;
    std::vector<std::vector<int>> rows;
  };
  const Case cases[] = {
      {{100, 100, 100}, 1000, {{0, 1}, {2}}},       // never three, however wide
      {{120, 123}, 251, {{0, 1}}},                   // 120 + 8 + 123 = 251 fits exactly
      {{120, 124}, 251, {{0}, {1}}},
      {{300, 50, 50}, 240, {{0}, {1, 2}}},           // the first of a row is placed whatever its width
      {{}, 251, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(BeautifyPresetRows::flow(c.widths, c.available), c.rows);
  EXPECT_EQ(BeautifyPresetRows::availableWidth(0), 251);
  EXPECT_EQ(BeautifyPresetRows::availableWidth(200), 240);
  EXPECT_EQ(BeautifyPresetRows::availableWidth(330), 281);
}

TEST_F(BeautifyPresetsTest, RowsListBuiltInThenSavedThenTheFourActions) {
  storeNumbered(3);
  const auto laid = rows();
  std::vector<QString> order;
  for (const auto& row : laid) {
    EXPECT_LE(row.size(), 2u);
    order.insert(order.end(), row.begin(), row.end());
  }
  const std::vector<QString> expected{QStringLiteral("Social 16:9"), QStringLiteral("Document"), QStringLiteral("Dark Slide"),
                                      QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3"),
                                      QStringLiteral("Save Preset…"), QStringLiteral("Save as Default"),
                                      QStringLiteral("Import Preset…"), QStringLiteral("Export Preset…")};
  EXPECT_EQ(order, expected);
}

TEST_F(BeautifyPresetsTest, AChosenPresetIsMarkedUntilTheStyleMovesOrTheBackgroundIsOff) {
  pane().presetButtons()[2]->click();
  BeautifyStyle expected = BeautifyPreset::builtIn()[2].style;
  expected.enabled = true;
  EXPECT_EQ(*style(), expected);
  EXPECT_TRUE(pane().presetButtons()[2]->isChosen());
  EXPECT_EQ(pane().presetButtons()[2]->accessibleDescription(), QStringLiteral("Selected"));
  EXPECT_FALSE(pane().presetButtons()[0]->isChosen());

  pane().enabledSwitch()->click();
  EXPECT_FALSE(pane().presetButtons()[2]->isChosen());
  pane().enabledSwitch()->click();
  EXPECT_TRUE(pane().presetButtons()[2]->isChosen());

  pane().paddingSlider()->setValue(500);
  EXPECT_FALSE(pane().presetButtons()[2]->isChosen());
}

TEST_F(BeautifyPresetsTest, SavingANamedPreset) {
  const QString seventy(70, QLatin1Char('n'));
  struct Case {
    QString typed;
    std::optional<QString> saved;
  };
  const Case cases[] = {
      {QStringLiteral("   "), std::nullopt},
      {QStringLiteral("  Blue slide \n"), QStringLiteral("Blue slide")},
      {seventy, QString(60, QLatin1Char('n'))},
  };
  for (const Case& c : cases) {
    storeNumbered(0);
    EXPECT_EQ(pane().savePresetNamed(c.typed), c.saved.has_value());
    EXPECT_EQ(storedNames(), c.saved ? std::vector<QString>{*c.saved} : std::vector<QString>{});
  }
}

TEST_F(BeautifyPresetsTest, ANameSavedAgainMovesToTheEndAndTwelveIsTheLimit) {
  storeNumbered(3);
  pane().paddingSlider()->setValue(330);
  ASSERT_TRUE(pane().savePresetNamed(QStringLiteral("P1")));
  EXPECT_EQ(storedNames(), (std::vector<QString>{"P2", "P3", "P1"}));
  EXPECT_EQ(stored().back().style.padding, 33);
  EXPECT_TRUE(stored().back().style.enabled);
  // The rows follow the stored list at once, and the saved preset shows as chosen.
  ASSERT_EQ(pane().savedPresetButtons().size(), 3u);
  EXPECT_EQ(pane().savedPresetButtons()[2]->text(), QStringLiteral("P1"));
  EXPECT_TRUE(pane().savedPresetButtons()[2]->isChosen());

  storeNumbered(12);
  EXPECT_FALSE(pane().savePresetNamed(QStringLiteral("Thirteenth")));
  EXPECT_EQ(toastTitle(), QStringLiteral("Delete a preset to save another"));
  EXPECT_EQ(stored().size(), 12u);
  EXPECT_TRUE(pane().savePresetNamed(QStringLiteral("P4")));
  EXPECT_EQ(stored().size(), 12u);
  EXPECT_EQ(storedNames().back(), QStringLiteral("P4"));
}

TEST_F(BeautifyPresetsTest, ChoosingAndDeletingSavedPresets) {
  storeNumbered(3);
  pane().refresh();
  pane().savedPresetChosen(1);
  EXPECT_EQ(style()->padding, 2);
  pane().savedPresetChosen(7);  // a stale menu's tag
  EXPECT_EQ(style()->padding, 2);
  pane().deleteSavedPreset(0);
  EXPECT_EQ(storedNames(), (std::vector<QString>{"P2", "P3"}));
  EXPECT_EQ(pane().savedPresetButtons().size(), 2u);
  pane().deleteSavedPreset(5);
  EXPECT_EQ(stored().size(), 2u);
}

TEST_F(BeautifyPresetsTest, AutomaticBeautifyStoresTheShownStyleAsTheDefault) {
  AppSettings& settings = AppSettings::shared();
  pane().presetChosen(1);
  pane().autoApply()->click();
  EXPECT_TRUE(settings.autoApplyBeautify());
  EXPECT_EQ(settings.beautify<BeautifyPreset>(), BeautifyPreset::builtIn()[1].style);
  EXPECT_TRUE(pane().autoWindowsOnly()->isEnabled());
  pane().autoWindowsOnly()->click();
  EXPECT_TRUE(settings.autoApplyBeautifyWindowsOnly());

  pane().presetChosen(2);
  pane().autoApply()->click();
  EXPECT_FALSE(settings.autoApplyBeautify());
  EXPECT_FALSE(pane().autoWindowsOnly()->isEnabled());
  EXPECT_EQ(settings.beautify<BeautifyPreset>(), BeautifyPreset::builtIn()[1].style);
}

TEST_F(BeautifyPresetsTest, AnExportedPresetImportsAsASavedPresetAndFramesTheDocument) {
  BeautifyStyle look;
  look.background = QStringLiteral("#112233");
  look.padding = 90;
  look.enabled = false;
  const std::filesystem::path file = std::filesystem::path(QDir::tempPath().toStdString()) / "Look.pictavopreset";
  BeautifyPresetFiles::writeFile({1, QStringLiteral("Look"), look, std::nullopt}, file);
  ASSERT_TRUE(processEventsUntil([&] { return std::filesystem::exists(file); }));

  bool done = false;
  QPointer<EditorBeautifyPane> target(&pane());
  BeautifyPresetFiles::importFile(file, AppearancePreset::Kind::screenshot, [&](const AppearancePreset& preset) {
    if (target && preset.screenshot) target->presetImported(*preset.screenshot);
    done = true;
  });
  ASSERT_TRUE(processEventsUntil([&] { return done; }));
  EXPECT_EQ(storedNames(), std::vector<QString>{QStringLiteral("Look")});
  ASSERT_TRUE(style());
  EXPECT_TRUE(style()->enabled);
  EXPECT_EQ(style()->padding, 90);
  EXPECT_EQ(style()->background, QStringLiteral("#112233"));
  EXPECT_EQ(pane().savedPresetButtons().size(), 1u);
  EXPECT_TRUE(pane().savedPresetButtons()[0]->isChosen());
}

}  // namespace
}  // namespace pictavo
