#include "phone/phone_settings_panel.h"

#include "capture/overlay/hud/recording_bar_button.h"
#include "capture/overlay/style/recording_bar_style.h"
#include "foundation/settings/app_settings.h"
#include "phone/phone_settings.h"
#include "phone/phone_window_test_support.h"

#include <QAccessible>
#include <QImage>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

namespace pictavo::testing {
namespace {

class PhoneSettingsPanelTest : public ::testing::Test {
 protected:
  KeptSettings kept{AppSettings::shared().defaults()};
  AppSettings& settings = AppSettings::shared();
  PhoneSettingsPanel panel{settings, nullptr};
  int changes = 0;
  void SetUp() override { panel.changed = [this] { ++changes; }; }
  template <class T = QAbstractButton>
  T* control(const char* identifier) {
    return panel.findChild<T*>(QString::fromLatin1(identifier));
  }
};

TEST_F(PhoneSettingsPanelTest, EachControlWritesItsSettingAtOnce) {
  settings.setValue(PhoneSettings::deviceFrame, true);
  panel.refresh();
  control("phone.settings.color.2")->click();
  EXPECT_EQ(PhoneSettings::frameColor(settings.value(PhoneSettings::frameColorIndex)), PhoneFrameColor::gold);
  control("phone.settings.frame")->click();
  EXPECT_FALSE(settings.value(PhoneSettings::deviceFrame));
  EXPECT_EQ(changes, 2);
  // Without the frame its colours can't be chosen.
  EXPECT_FALSE(control("phone.settings.color.0")->isEnabled());
  control("phone.settings.gif")->click();
  EXPECT_TRUE(settings.value(PhoneSettings::gif));
  EXPECT_TRUE(control<RecordingBarButton>("phone.settings.gif")->isOn());
  EXPECT_FALSE(control<RecordingBarButton>("phone.settings.mp4")->isOn());
  control("phone.settings.mp4")->click();
  EXPECT_FALSE(settings.value(PhoneSettings::gif));
}

// A screen reader reads the panel as a popover and the frame colours as radio buttons, the stored one checked,
// also after a second click on it.
TEST_F(PhoneSettingsPanelTest, TheFrameColoursReadAsRadioButtonsInAPopover) {
  settings.setValue(PhoneSettings::deviceFrame, true);
  panel.refresh();
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&panel)->role(), QAccessible::Dialog);
  for (int clicks = 1; clicks <= 2; ++clicks) {
    SCOPED_TRACE(clicks);
    control("phone.settings.color.2")->click();
    for (const char* id : {"phone.settings.color.0", "phone.settings.color.2"}) {
      QAccessibleInterface* swatch = QAccessible::queryAccessibleInterface(control(id));
      ASSERT_NE(swatch, nullptr);
      EXPECT_EQ(swatch->role(), QAccessible::RadioButton) << id;
      EXPECT_EQ(bool(swatch->state().checked), std::string_view(id) == "phone.settings.color.2") << id;
      const QString said = swatch->text(QAccessible::Description);
      EXPECT_TRUE(said != QStringLiteral("1") && said != QStringLiteral("0")) << id << ": the state says it";
    }
  }
}

// Near enough: the drawing is antialiased.
bool near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 &&
         std::abs(a.blue() - b.blue()) <= 12 && std::abs(a.alpha() - b.alpha()) <= 12;
}

TEST(PhoneSwatchTest, TheChosenColourHasAnAccentRingAroundASixteenPointDot) {
  const QColor gold = phoneFrameColorValue(PhoneFrameColor::gold);
  struct Case {
    bool selected;
    QPoint at;
    QColor expected;
  };
  const Case cases[] = {
      {true, {1, 11}, RecordingBarStyle::accent()},  // the ring, 20 × 20 and 2 wide
      {true, {4, 11}, gold},                         // the 16 × 16 dot, inside its faint rim
      {true, {11, 11}, gold},
      {false, {1, 11}, Qt::transparent},
      {false, {4, 11}, gold},
  };
  for (const Case& c : cases) {
    PhoneSwatch swatch(PhoneFrameColor::gold, nullptr);
    swatch.resize(22, 22);
    swatch.setSelected(c.selected);
    QImage drawn(swatch.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    swatch.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor seen = drawn.pixelColor(c.at);
    EXPECT_TRUE(near(seen, c.expected))
        << c.selected << " at " << c.at.x() << " saw " << seen.name(QColor::HexArgb).toStdString();
  }
}

TEST_F(PhoneSettingsPanelTest, TheMicrophoneMenuOpensFourPointsBelowItsButton) {
  panel.resize(270, 260);
  panel.show();
  auto* button = panel.findChild<QPushButton*>(QStringLiteral("phone.settings.microphone"));
  ASSERT_NE(button, nullptr);
  button->click();
  QMenu* menu = panel.microphoneMenu();
  ASSERT_TRUE(menu->isVisible());
  const QPoint corner = button->mapToGlobal(QPoint(0, button->height()));
  EXPECT_EQ(menu->pos(), corner + QPoint(0, 4));
  menu->hide();
}

TEST_F(PhoneSettingsPanelTest, TheMicrophoneIsOffOrNamedOrOn) {
  panel.setMicrophones({{QStringLiteral("alsa.usb"), QStringLiteral("USB Microphone")}});
  struct Case {
    std::optional<QString> stored;
    const char* title;
    std::vector<bool> checked;  // Off, USB Microphone
  };
  const Case cases[] = {
      {std::nullopt, "Off", {true, false}},
      {QStringLiteral("alsa.usb"), "USB Microphone", {false, true}},
      {QStringLiteral("unplugged"), "On", {false, false}},
  };
  for (const Case& c : cases) {
    settings.setValue(PhoneSettings::microphone, c.stored);
    EXPECT_EQ(panel.microphoneTitle(), QString::fromLatin1(c.title));
    QMenu* menu = panel.microphoneMenu();
    std::vector<bool> checked;
    for (QAction* item : menu->actions()) checked.push_back(item->isChecked());
    EXPECT_EQ(checked, c.checked) << c.title;
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Off"));
  }
  panel.microphoneMenu()->actions()[1]->trigger();
  EXPECT_EQ(settings.value(PhoneSettings::microphone), QStringLiteral("alsa.usb"));
  panel.microphoneMenu()->actions()[0]->trigger();
  EXPECT_EQ(settings.value(PhoneSettings::microphone), std::nullopt);
}

}  // namespace
}  // namespace pictavo::testing
