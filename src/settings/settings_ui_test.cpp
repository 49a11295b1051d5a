#include "settings/settings_ui.h"

#include "foundation/widgets/buttons/segmented_control.h"
#include "foundation/widgets/buttons/switch_control.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/surfaces/card_view.h"

#include <QComboBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace pictavo {
namespace {

int separators(QWidget* group) {
  int count = 0;
  for (auto* card : group->findChildren<CardView*>())
    if (card->maximumHeight() == 1) ++count;
  return count;
}

TEST(SettingsUITest, AGroupHasAHeadingACardAndSeparatorsOnlyBetweenRows) {
  struct Case {
    int rows;
    int separators;
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{3, 2}}) {
    QList<QWidget*> rows;
    for (int i = 0; i < c.rows; ++i) rows << SettingsUI::row(QStringLiteral("Row"));
    std::unique_ptr<QWidget> group(SettingsUI::group(QStringLiteral("Startup"), nullptr, rows));
    EXPECT_EQ(separators(group.get()), c.separators) << c.rows;
    auto* heading = group->findChild<QWidget*>(SettingsUI::groupHeaderIdentifier);
    ASSERT_NE(heading, nullptr);
    auto* title = heading->findChild<Label*>();
    EXPECT_EQ(title->text(), QStringLiteral("STARTUP"));
    EXPECT_EQ(title->accessibleName(), QStringLiteral("Startup"));
  }
}

TEST(SettingsUITest, ControlsHandTheirValueToTheirClosure) {
  std::vector<int> got;
  std::unique_ptr<QWidget> row(SettingsUI::switchRow(QStringLiteral("Sound"), QStringLiteral("settings.sound"), true,
                                                     [&](bool on) { got.push_back(on); }));
  EXPECT_TRUE(row->objectName().isEmpty());
  auto* control = row->findChild<SwitchControl*>(QStringLiteral("settings.sound"));
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->accessibleName(), QStringLiteral("Sound"));
  control->click();
  std::unique_ptr<SegmentedControl> segments(SettingsUI::segmented({QStringLiteral("A"), QStringLiteral("B")}, 0,
                                                                   QStringLiteral("s"), QStringLiteral("S"),
                                                                   [&](int index) { got.push_back(index); }));
  segments->segment(1)->click();
  std::unique_ptr<QComboBox> popUp(SettingsUI::popUp({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")}, 1,
                                                     QStringLiteral("p"), QStringLiteral("P"),
                                                     [&](int index) { got.push_back(index); }));
  EXPECT_EQ(popUp->currentIndex(), 1);
  popUp->setCurrentIndex(2);
  Q_EMIT popUp->activated(2);
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2}));
}

TEST(SettingsUITest, DimmingGreysTheRowTitle) {
  std::unique_ptr<QWidget> row(SettingsUI::row(QStringLiteral("Title"), QStringLiteral("Detail")));
  SettingsUI::setDimmed(true, row.get());
  auto labels = row->findChildren<Label*>();
  EXPECT_EQ(QColor(labels[0]->color()), QColor(Theme::textSecondary()));
  SettingsUI::setDimmed(false, row.get());
  EXPECT_EQ(QColor(labels[0]->color()), QColor(Theme::textPrimary()));
}

}  // namespace
}  // namespace pictavo
