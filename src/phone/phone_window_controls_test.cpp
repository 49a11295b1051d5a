#include "phone/phone_window_controls.h"

#include "capture/overlay/hud/recording_bar_button.h"
#include "foundation/theme/theme.h"
#include "phone/phone_compact_controls.h"
#include "phone/phone_stage_views.h"
#include "platform/testing/event_loop.h"
#include "foundation/theme/theme_color.h"

#include <QAccessible>
#include <QMenu>

#include <gtest/gtest.h>

namespace pictavo::testing {
namespace {

double width(const QString& text, double size, double weight) {
  return RecordingBarButton::textWidth(text, Theme::font(size, weight));
}

TEST(PhoneBarButton, IsAsWideAsItsMarkTitleAndKey) {
  using Kind = PhoneBarButton::Kind;
  const double title = Theme::FontWeight::semibold;
  const double hint = width(QStringLiteral("Ctrl+S"), 11, Theme::FontWeight::medium);
  struct Case {
    Kind kind;
    const char* title;
    std::optional<QString> symbol;
    std::optional<QString> key;
    double expected;
  };
  const Case cases[] = {
      {Kind::neutral, "Pause", QStringLiteral("pause.fill"), std::nullopt, 16 + 25 + width("Pause", 13.5, title) + 16},
      {Kind::neutral, "Pause", std::nullopt, std::nullopt, 16 + width("Pause", 13.5, title) + 16},
      {Kind::neutral, "Screenshot", QStringLiteral("camera.viewfinder"), QStringLiteral("⌘S"),
       16 + 25 + width("Screenshot", 13.5, title) + 8 + hint + 12 + 16},
      {Kind::record, "Record", std::nullopt, QStringLiteral("⌘S"), 15 + 19 + width("Record", 13.5, title) + 8 + hint + 12 + 18},
      {Kind::stop, "Stop", std::nullopt, std::nullopt, 15 + 19 + width("Stop", 13.5, title) + 18},
  };
  for (const Case& c : cases) {
    PhoneBarButton button(c.kind, QString::fromUtf8(c.title), c.symbol, c.key);
    EXPECT_EQ(button.fittingWidth(), int(c.expected)) << c.title;
    EXPECT_EQ(button.sizeHint().height(), 44);
  }
}

TEST(PhoneBarButton, ReadsTheKeyAsThisDesktopWritesIt) {
  PhoneBarButton button(PhoneBarButton::Kind::record, QStringLiteral("Record"), std::nullopt, QStringLiteral("⌘R"));
  EXPECT_EQ(button.toolTip(), QStringLiteral("Record  Ctrl+R"));
  EXPECT_EQ(button.accessibleName(), QStringLiteral("Record"));
}

TEST(PhoneCompactButton, SizesByStyle) {
  using Style = PhoneCompactButton::Style;
  const double semibold = Theme::FontWeight::semibold;
  struct Case {
    Style style;
    std::optional<QString> symbol;
    const char* title;
    QSize expected;
  };
  const Case cases[] = {
      {Style::round, QStringLiteral("pin.fill"), "", {28, 28}},
      {Style::well, QStringLiteral("camera.viewfinder"), "", {44, 34}},
      {Style::well, QStringLiteral("pause.fill"), "", {38, 34}},
      {Style::record, std::nullopt, "Record", {int(width("Record", 13, semibold)) + 42, 34}},
      {Style::stop, std::nullopt, "Record", {int(width("Record", 13, semibold)) + 42, 34}},
      {Style::accent, QStringLiteral("arrow.down.right.and.arrow.up.left"), "Compact",
       {int(width("Compact", 12, semibold)) + 43, 32}},
  };
  for (const Case& c : cases) {
    PhoneCompactButton button(c.style, c.symbol, QString::fromUtf8(c.title));
    EXPECT_EQ(button.sizeHint(), c.expected) << c.title;
  }
  // An empty title keeps the label a screen reader hears.
  PhoneCompactButton pin(Style::round, QStringLiteral("pin.fill"), QString(), QStringLiteral("Keep on top"));
  pin.setTitle(QString());
  EXPECT_EQ(pin.accessibleName(), QStringLiteral("Keep on top"));
}

TEST(PhoneTimerChip, ReadsMinutesThenHours) {
  const std::pair<double, const char*> cases[] = {
      {0, "00:00"},   {-3, "00:00"},       {65, "01:05"},         {65.9, "01:05"},
      {3599, "59:59"}, {3600, "1:00:00"}, {3725, "1:02:05"}, {std::numeric_limits<double>::quiet_NaN(), "00:00"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(PhoneTimerChip::text(seconds), QString::fromLatin1(text)) << seconds;
}

TEST(PhoneTimerChip, GrowsAtTheHourAndReadsPausedWhilePaused) {
  PhoneTimerChip chip(false);
  chip.setSeconds(3599);
  const int minutes = chip.sizeHint().width();
  EXPECT_EQ(chip.sizeHint().height(), 28);
  chip.setSeconds(3600);
  EXPECT_GT(chip.sizeHint().width(), minutes);
  EXPECT_EQ(chip.accessibleValue(), QStringLiteral("1:00:00"));
  chip.setPaused(true);
  EXPECT_EQ(chip.accessibleValue(), QStringLiteral("Paused"));
  QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(&chip);
  ASSERT_NE(spoken, nullptr);
  EXPECT_EQ(spoken->role(), QAccessible::StaticText);
  EXPECT_EQ(spoken->text(QAccessible::Value), QStringLiteral("Paused"));
  EXPECT_EQ(PhoneTimerChip(true).sizeHint().height(), 26);
}

TEST(PhoneThumbnailCard, IsAsHighAsItsPreview) {
  const std::pair<QSize, int> cases[] = {
      {QSize(2532, 1170), 54}, {QSize(1170, 2532), 220}, {QSize(), 200}, {QSize(0, 500), 200}, {QSize(116, 100), 100},
  };
  for (const auto& [pixels, preview] : cases) {
    EXPECT_EQ(PhoneThumbnailCard::previewHeight(pixels), preview) << pixels.width() << "×" << pixels.height();
  }
  PhoneThumbnailCard card(nullptr);
  EXPECT_EQ(card.sizeHint(), QSize(132, 250));
  QImage landscape(QSize(2532, 1170), QImage::Format_RGB32);
  card.setImage(landscape);
  EXPECT_EQ(card.sizeHint(), QSize(132, 104));
}

TEST(PhoneStage, CornersFollowTheKindAndTheFrame) {
  using Kind = PhoneDevice::Kind;
  EXPECT_DOUBLE_EQ(PhoneStageView::screenRadius(Kind::iPhone, true, 306), 44);
  EXPECT_DOUBLE_EQ(PhoneStageView::screenRadius(Kind::iPhone, false, 306), 40);
  EXPECT_DOUBLE_EQ(PhoneStageView::screenRadius(Kind::iPad, true, 306), 18);
  EXPECT_DOUBLE_EQ(PhoneStageView::screenRadius(Kind::android, false, 306), 28);
  EXPECT_DOUBLE_EQ(PhoneStageView::bezelWidth(true, 306), 12);
  EXPECT_DOUBLE_EQ(PhoneStageView::bezelWidth(false, 306), 0);
}

TEST(PhoneDeviceMenu, ListsThePhonesAndChecksTheShownOne) {
  const std::vector<PhoneDevice> two = {{QStringLiteral("a"), QStringLiteral("Ada's iPhone")},
                                        {QStringLiteral("adb:b"), QStringLiteral("Pixel 8"), PhoneDevice::Kind::android}};
  struct Case {
    std::vector<PhoneDevice> phones;
    std::optional<QString> shown;
    std::vector<std::string> items;  // "✓" after the checked one, "()" round a disabled one, "—" a separator
  };
  const Case cases[] = {
      {two, QStringLiteral("adb:b"), {"Ada's iPhone", "Pixel 8 ✓", "—", "Android Setup…"}},
      {two, std::nullopt, {"Ada's iPhone", "Pixel 8", "—", "Android Setup…"}},
      {{}, std::nullopt, {"(No phone connected)", "—", "Android Setup…"}},
  };
  for (const Case& c : cases) {
    QMenu menu;
    std::vector<QString> chosen;
    int helped = 0;
    fillDeviceMenu(menu, c.phones, c.shown, [&](const QString& id) { chosen.push_back(id); }, [&] { ++helped; });
    std::vector<std::string> items;
    for (QAction* action : menu.actions()) {
      std::string item = action->isSeparator() ? "—" : action->text().toStdString();
      if (action->isChecked()) item += " ✓";
      if (!action->isSeparator() && !action->isEnabled()) item = "(" + item + ")";
      items.push_back(item);
    }
    EXPECT_EQ(items, c.items);
    for (QAction* action : menu.actions()) action->trigger();
    EXPECT_EQ(chosen.size(), c.phones.size());
    EXPECT_EQ(helped, 1);
  }
}

// The capsule holds the capture buttons that apply: pause only while this computer records.
TEST(PhoneCompactControls, TheCapsuleHoldsTheButtonsThatApply) {
  PhoneCompactControls controls(nullptr);
  controls.resize(300, 640);
  const auto capsuleWidth = [&] {
    return controls.findChild<QWidget*>(QStringLiteral("phone.compact.screenshot"))->parentWidget()->width();
  };
  const auto pause = controls.findChild<QWidget*>(QStringLiteral("phone.compact.pause"));
  const auto record = controls.findChild<PhoneCompactButton*>(QStringLiteral("phone.compact.record"));
  controls.setState({QStringLiteral("Pixel 8"), true, true, true, false, false, true});
  EXPECT_TRUE(pause->isHidden());
  EXPECT_EQ(capsuleWidth(), 44 + 4 + record->sizeHint().width() + 10);
  controls.setState({QStringLiteral("Pixel 8"), true, true, false, true, false, true});
  EXPECT_FALSE(pause->isHidden());
  EXPECT_EQ(record->style(), PhoneCompactButton::Style::stop);
  EXPECT_EQ(record->toolTip(), QStringLiteral("Stop  Ctrl+R"));
  EXPECT_EQ(capsuleWidth(), 44 + 4 + record->sizeHint().width() + 4 + 38 + 10);
  EXPECT_TRUE(record->isEnabled());  // a recording can always be stopped
  controls.setState({QStringLiteral("Pixel 8"), true, true, false, true, false, false});  // recorded on the phone
  EXPECT_TRUE(pause->isHidden());
}

// The phone's name on the compact controls reads as static text named by the phone.
TEST(PhoneCompactControls, TheNamePillReadsAsStaticText) {
  PhoneCompactControls controls(nullptr);
  controls.setState({QStringLiteral("Pixel 8"), true, true, true, false, false, true});
  QAccessibleInterface* pill =
      QAccessible::queryAccessibleInterface(controls.findChild<QWidget*>(QStringLiteral("phone.compact.name")));
  ASSERT_NE(pill, nullptr);
  EXPECT_EQ(pill->role(), QAccessible::StaticText);
  EXPECT_EQ(pill->text(QAccessible::Name), QStringLiteral("Pixel 8"));
}

TEST(PhoneCompactControls, ShowUnderThePointerAndGoAfterAGrace) {
  SystemAppearance::setCurrent({.reduceMotion = true});
  PhoneCompactControls controls(nullptr);
  controls.resize(300, 640);
  controls.setHovering(true);
  EXPECT_TRUE(controls.isShown());
  controls.setHovering(false);
  EXPECT_TRUE(controls.isShown());  // not at once
  ASSERT_TRUE(processEventsUntil([&] { return !controls.isShown(); }));
  // Kept while a screen reader needs them.
  controls.setAlwaysShown(true);
  EXPECT_TRUE(controls.isShown());
  controls.setHovering(false);
  controls.setShown(false, false);
  EXPECT_TRUE(controls.isShown());
}

}  // namespace
}  // namespace pictavo::testing
