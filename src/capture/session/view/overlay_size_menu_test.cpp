#include "capture/session/view/overlay_size_menu.h"

#include "capture/overlay/hud/overlay_hud_button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

std::vector<SelectionPreset> sixSizes() {
  return {SelectionPreset::size(100, 100), SelectionPreset::size(200, 150), SelectionPreset::size(320, 240),
          SelectionPreset::size(640, 480), SelectionPreset::size(800, 600), SelectionPreset::size(1024, 768)};
}

void press(QWidget* target, int key) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

TEST(OverlaySizeMenu, IsAtLeast252WideAndWidensForALongNote) {
  EXPECT_EQ(OverlaySizeMenu::menuWidth({}, 1), 252);
  // At scale 2 the link-preview row reads its pixel size as well.
  EXPECT_GT(OverlaySizeMenu::menuWidth({}, 2), 252);
  const OverlaySizeMenu menu(SelectionPreset::free(), {}, std::nullopt, 2);
  EXPECT_EQ(menu.width(), OverlaySizeMenu::menuWidth({}, 2));
}

TEST(OverlaySizeMenu, UserSizesAddARowAndARemoveButtonEach) {
  const OverlaySizeMenu plain(SelectionPreset::free(), {}, std::nullopt, 1);
  const OverlaySizeMenu withSizes(SelectionPreset::free(), sixSizes(), std::nullopt, 1);

  EXPECT_EQ(withSizes.height() - plain.height(), 6 * 32);
  for (const SelectionPreset& size : sixSizes()) {
    ASSERT_NE(withSizes.button(size), nullptr);
    const OverlayHUDButton* remove = withSizes.button(size, true);
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->objectName(), "overlay.size.remove." + size.storedValue());
  }
}

TEST(OverlaySizeMenu, MarksOnlyTheSelectedPreset) {
  struct Row {
    SelectionPreset selected;
    bool freeChecked;
    bool wideOn;
  };
  const Row rows[] = {{SelectionPreset::free(), true, false},
                      {SelectionPreset::ratio(CropRatio::wide), false, true},
                      {SelectionPreset::size(1920, 1080), false, false}};
  for (const Row& row : rows) {
    const OverlaySizeMenu menu(row.selected, {}, std::nullopt, 1);
    int checked = 0;
    for (const auto& [view, preset] : menu.presets()) {
      if (view->symbol() == QStringLiteral("checkmark")) ++checked;
      EXPECT_EQ(view->isOn(), preset == row.selected) << preset.storedValue().toStdString();
    }
    const bool ratioSelected = row.selected.kind() == SelectionPreset::Kind::ratio;
    EXPECT_EQ(checked, ratioSelected ? 0 : 1);
    EXPECT_EQ(menu.button(SelectionPreset::free())->symbol().has_value(), row.freeChecked);
    EXPECT_EQ(menu.button(SelectionPreset::ratio(CropRatio::wide))->isOn(), row.wideOn);
  }
}

TEST(OverlaySizeMenu, FieldsStartAtTheGivenSizeOr1280By720) {
  const OverlaySizeMenu empty(SelectionPreset::free(), {}, std::nullopt, 1);
  EXPECT_EQ(empty.widthField()->text(), "1280");
  EXPECT_EQ(empty.heightField()->text(), "720");
  EXPECT_EQ(empty.widthField()->objectName(), "overlay.size.width");
  EXPECT_EQ(empty.widthField()->accessibleName(), "Width in points");
  const OverlaySizeMenu given(SelectionPreset::free(), {}, QSizeF(300.5, 199.4), 1);
  EXPECT_EQ(given.widthField()->text(), "301");
  EXPECT_EQ(given.heightField()->text(), "199");
}

TEST(OverlaySizeMenu, FieldsKeepAtMostFiveAsciiDigits) {
  OverlaySizeMenu menu(SelectionPreset::free(), {}, std::nullopt, 1);
  QLineEdit* field = menu.widthField();
  field->setText("12a3");
  EXPECT_EQ(field->text(), "123");
  field->setText("1234567");
  EXPECT_EQ(field->text(), "12345");
  field->setText(" -4٣2");
  EXPECT_EQ(field->text(), "42");
}

TEST(OverlaySizeMenu, ReturnChoosesAValidSizeOrFocusesTheFirstBadField) {
  struct Row {
    QString width;
    QString height;
    std::optional<SelectionPreset> chosen;
    bool focusesWidth;
  };
  const Row rows[] = {{"9", "100", std::nullopt, true},
                      {"100", "", std::nullopt, false},
                      {"100", "16385", std::nullopt, false},
                      {"100", "100", SelectionPreset::size(100, 100), false},
                      {"10", "16384", SelectionPreset::size(10, 16384), false}};
  for (const Row& row : rows) {
    OverlaySizeMenu menu(SelectionPreset::free(), {}, std::nullopt, 1);
    std::optional<SelectionPreset> chosen;
    menu.onSelect = [&](const SelectionPreset& preset) { chosen = preset; };
    menu.show();
    QApplication::setActiveWindow(&menu);
    menu.widthField()->setText(row.width);
    menu.heightField()->setText(row.height);
    press(menu.heightField(), Qt::Key_Return);
    EXPECT_EQ(chosen, row.chosen) << row.width.toStdString() << " x " << row.height.toStdString();
    if (!row.chosen) {
      QLineEdit* expected = row.focusesWidth ? menu.widthField() : menu.heightField();
      EXPECT_EQ(QApplication::focusWidget(), expected) << row.width.toStdString();
    }
  }
}

TEST(OverlaySizeMenu, EscapeInEitherFieldCancels) {
  OverlaySizeMenu menu(SelectionPreset::free(), {}, std::nullopt, 1);
  int cancels = 0;
  menu.onCancel = [&] { ++cancels; };
  press(menu.widthField(), Qt::Key_Escape);
  press(menu.heightField(), Qt::Key_Escape);
  EXPECT_EQ(cancels, 2);
  press(menu.widthField(), Qt::Key_5);
  EXPECT_EQ(cancels, 2);
}

TEST(OverlaySizeMenu, RowsAndRemoveButtonsReportTheirPreset) {
  OverlaySizeMenu menu(SelectionPreset::free(), sixSizes(), std::nullopt, 1);
  std::vector<QString> reported;
  menu.onSelect = [&](const SelectionPreset& p) { reported.push_back("select " + p.storedValue()); };
  menu.onRemove = [&](const SelectionPreset& p) { reported.push_back("remove " + p.storedValue()); };
  menu.button(SelectionPreset::ratio(CropRatio::square))->click();
  menu.button(SelectionPreset::size(1920, 1080))->click();
  menu.button(SelectionPreset::size(640, 480), true)->click();
  const std::vector<QString> expected{"select " + SelectionPreset::ratio(CropRatio::square).storedValue(),
                                      "select " + SelectionPreset::size(1920, 1080).storedValue(),
                                      "remove " + SelectionPreset::size(640, 480).storedValue()};
  EXPECT_EQ(reported, expected);
}

}  // namespace
}  // namespace pictavo
