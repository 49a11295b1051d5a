#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/status/status_views.h"
#include "foundation/widgets/surfaces/card_view.h"
#include "mainwindow/home_action_card.h"
#include "mainwindow/home_action_group.h"
#include "mainwindow/home_action_row.h"
#include "mainwindow/home_recording_card.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace pictavo {
namespace {

QWidget* keyCap(const QString& text) { return new KeyCapView(text, KeyCapView::Style::window, false); }

TEST(HomeCardsTest, ARowIsAtLeastFiftyTwoHighAndGrowsWithAWrappedSubtitle) {
  HomeActionRow shortRow(QStringLiteral("timer"), QStringLiteral("Delayed"), QStringLiteral("Menus"), keyCap(QStringLiteral("Alt+D")));
  EXPECT_DOUBLE_EQ(shortRow.preferredHeight(300), 52);

  HomeActionRow longRow(QStringLiteral("timer"), QStringLiteral("Delayed"),
                        QStringLiteral("Menus and hover states that only show while the pointer rests on them, and more "
                                       "words than three lines can hold in a narrow column"),
                        keyCap(QStringLiteral("Alt+Shift+D")));
  const int textWidth = static_cast<int>(longRow.textWidth(230));
  EXPECT_EQ(textWidth, static_cast<int>(230 - 10 - 32 - 12 - 12 - longRow.accessory()->sizeHint().width() - 10));
  EXPECT_EQ(longRow.textWidth(120), 60);
  const double subtitle = longRow.subtitleLabel()->heightForWidth(textWidth);
  EXPECT_DOUBLE_EQ(longRow.preferredHeight(230),
                   8 + longRow.titleLabel()->heightForWidth(textWidth) + 1 + subtitle + 8);
  EXPECT_LE(longRow.subtitleLabel()->visibleLines(textWidth).size(), 3);
  EXPECT_GT(longRow.preferredHeight(230), 52);
}

TEST(HomeCardsTest, ALongShortcutMovesUnderTheTextsRatherThanCutATitleWord) {
  QWidget grid;
  grid.resize(400, 200);
  auto& row = *new HomeActionRow(QStringLiteral("arrow.down"), QStringLiteral("Scrolling"),
                                 QStringLiteral("Long pages in one image"), keyCap(QStringLiteral("Alt+Super+S")), &grid);
  grid.show();
  const int narrow = 170;
  ASSERT_TRUE(row.stacksAccessory(narrow));
  row.setGeometry(0, 0, narrow, static_cast<int>(row.preferredHeight(narrow)));
  QCoreApplication::processEvents();
  const int text = static_cast<int>(row.textWidth(narrow));
  EXPECT_EQ(row.titleLabel()->visibleLines(text), QStringList{QStringLiteral("Scrolling")});
  EXPECT_GE(row.accessory()->geometry().top(), row.subtitleLabel()->geometry().bottom());
  EXPECT_DOUBLE_EQ(row.preferredHeight(narrow),
                   std::max(8.0 + row.titleLabel()->heightForWidth(text) + 1 + row.subtitleLabel()->heightForWidth(text) +
                                4 + row.accessory()->sizeHint().height() + 8,
                            HomeActionRow::minimumHeight));

  // Given room again, the shortcut goes back to the trailing edge.
  const int wide = 320;
  EXPECT_FALSE(row.stacksAccessory(wide));
  row.setGeometry(0, 0, wide, 52);
  QCoreApplication::processEvents();
  EXPECT_GT(row.accessory()->geometry().left(), row.titleLabel()->geometry().right());
  EXPECT_LT(row.accessory()->geometry().top(), row.subtitleLabel()->geometry().bottom());
}

// In the Record column of a window at its default 1080 points, a subtitle beside a Linux shortcut was cut short
// ("Capture an iPhone or iPad …"): the shortcut moves under the texts instead.
TEST(HomeCardsTest, SubtitlesInTheDefaultWindowAreNeverCutShort) {
  const int itemWidth = 228;
  HomeActionRow phone(QStringLiteral("iphone"), QStringLiteral("Phone"), QStringLiteral("Capture an iPhone or iPad screen"),
                      keyCap(QStringLiteral("Alt+Super+P")));
  HomeRecordingCard recording(QStringLiteral("Alt+Super+M"), false);
  const struct Case {
    const char* name;
    QWidget* item;
    GridSizing* sizing;
    Label* subtitle;
  } cases[] = {{"phone row", &phone, &phone, phone.subtitleLabel()},
               {"recording card", &recording, &recording, recording.subtitleLabel()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.item->resize(itemWidth, static_cast<int>(std::ceil(c.sizing->preferredHeight(itemWidth))));
    c.item->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(showsWholeText(c.subtitle, c.subtitle->contentsRect().width()))
        << c.subtitle->visibleLines(c.subtitle->contentsRect().width()).join(u'|').toStdString();
    EXPECT_GE(c.subtitle->contentsRect().height(), c.subtitle->heightForWidth(c.subtitle->contentsRect().width()));
  }
}

// At the default 1080 × 700 a column is about 228 points: a shortcut beside "Copy Text" broke its title and its
// subtitle into words a line. Where it would, it moves under the texts, which then keep their lines.
TEST(HomeCardsTest, AShortcutNeverBreaksATitleOrSubtitleMoreThanUnderTheTexts) {
  const int itemWidth = 228;
  const struct {
    const char* title;
    const char* subtitle;
    const char* keys;
  } rows[] = {{"Copy Text", "Read text from the screen", "Alt+Super+T"},
              {"Pick Color", "Hex, RGB and HSL", "Alt+Super+C"},
              {"Record Steps", "Clicks become a tutorial", "Alt+Super+R"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.title);
    HomeActionRow row(QStringLiteral("text.viewfinder"), QString::fromUtf8(r.title), QString::fromUtf8(r.subtitle),
                      keyCap(QString::fromUtf8(r.keys)));
    row.resize(itemWidth, static_cast<int>(std::ceil(row.preferredHeight(itemWidth))));
    row.show();
    QCoreApplication::processEvents();
    const int text = row.titleLabel()->contentsRect().width();
    EXPECT_EQ(row.titleLabel()->visibleLines(text).size(), 1);
    EXPECT_LE(row.subtitleLabel()->visibleLines(row.subtitleLabel()->contentsRect().width()).size(), 2);
  }
}

TEST(HomeCardsTest, ACardIsAsHighAsItsIconTitleAndSubtitle) {
  HomeActionCard card(QStringLiteral("display"), QStringLiteral("Full Screen"), QStringLiteral("The whole display under the pointer."),
                      keyCap(QStringLiteral("Alt+F")), false);
  const double w = 220;
  const double accessory = card.accessory()->sizeHint().width();
  const double title = card.titleLabel()->heightForWidth(static_cast<int>(std::max(w - 52 - accessory, 40.0)));
  const double subtitle = card.subtitleLabel()->heightForWidth(static_cast<int>(w - 36));
  EXPECT_DOUBLE_EQ(card.preferredHeight(w),
                   18 + 40 + 22 + std::max(title, double(card.accessory()->sizeHint().height())) + 4 + subtitle + 18);
}

// A title that does not hold one line beside its shortcut gets the shortcut under it rather than wrap beside it;
// one that does keeps the shortcut beside it.
TEST(HomeCardsTest, ATitleTooLongBesideItsShortcutHasTheShortcutUnderIt) {
  for (const int width : {190, 320}) {
    HomeActionCard card(QStringLiteral("display"), QStringLiteral("Full Screen"),
                        QStringLiteral("The whole display under the pointer."), keyCap(QStringLiteral("Ctrl+Alt+Shift+Z")),
                        false);
    card.resize(width, static_cast<int>(std::ceil(card.preferredHeight(width))));
    card.show();
    QCoreApplication::processEvents();
    const QRect title = card.titleLabel()->geometry(), keys = card.accessory()->geometry();
    EXPECT_EQ(card.titleLabel()->visibleLines(card.titleLabel()->contentsRect().width()).size(), 1) << width;
    if (width < 300)
      EXPECT_GE(keys.top(), title.bottom()) << "the shortcut under the title at " << width;
    else
      EXPECT_LT(keys.top(), title.bottom()) << "the shortcut beside the title at " << width;
    EXPECT_LE(card.subtitleLabel()->geometry().bottom(), card.height()) << width;
  }
}

// A grid asks its items their heights at a width before it gives it: the answer is the height the item takes
// once laid out there, not one held over from the width it had.
TEST(HomeCardsTest, AnItemsHeightAtAWidthDoesNotDependOnTheWidthItHad) {
  const auto make = [](int kind) -> QWidget* {
    switch (kind) {
      case 0:
        return new HomeActionRow(QStringLiteral("iphone"), QStringLiteral("Phone"),
                                 QStringLiteral("Capture an Android phone, iPhone or iPad"), keyCap(QStringLiteral("Alt+Super+P")));
      case 1: return new HomeRecordingCard(QStringLiteral("Alt+Super+M"), false);
      default:
        return new HomeActionCard(QStringLiteral("macwindow"), QStringLiteral("Window"),
                                  QStringLiteral("Click a window to grab it, rounded corners and all."),
                                  keyCap(QStringLiteral("Alt+Shift+Z")), false);
    }
  };
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    std::unique_ptr<QWidget> narrow(make(kind)), fresh(make(kind));
    auto* sizing = dynamic_cast<GridSizing*>(narrow.get());
    narrow->resize(200, int(std::ceil(sizing->preferredHeight(200))));
    narrow->show();
    QCoreApplication::processEvents();
    for (const int width : {240, 330, 520}) {
      EXPECT_DOUBLE_EQ(sizing->preferredHeight(width), dynamic_cast<GridSizing*>(fresh.get())->preferredHeight(width)) << width;
    }
  }
}

TEST(HomeCardsTest, TheRecordGroupStacksItsItemsInsideTheCardAndInsetsTheDivider) {
  auto* recording = new HomeRecordingCard(std::nullopt, false);
  auto* divider = new HomeActionGroup::Divider;
  auto* steps = new HomeActionRow(QStringLiteral("list.number"), QStringLiteral("Record Steps"),
                                  QStringLiteral("Clicks become a tutorial"), keyCap(QStringLiteral("Alt+S")));
  auto* phone = new HomeActionRow(QStringLiteral("iphone"), QStringLiteral("Phone"),
                                  QStringLiteral("Capture an iPhone or iPad screen"), keyCap(QStringLiteral("Alt+P")));
  HomeActionGroup group(QStringLiteral("Record"), {recording, divider, steps, phone});
  const double w = 300;
  const double items = std::ceil(recording->preferredHeight(w - 12)) + 1 + std::ceil(steps->preferredHeight(w - 12)) +
                       std::ceil(phone->preferredHeight(w - 12));
  EXPECT_DOUBLE_EQ(group.preferredHeight(w), group.headerHeight() + 10 + 12 + items);

  group.resize(static_cast<int>(w), static_cast<int>(group.preferredHeight(w)));
  group.show();
  EXPECT_EQ(group.card()->geometry().top(), static_cast<int>(group.headerHeight() + 10));
  EXPECT_EQ(recording->geometry().topLeft(), QPoint(6, 6));
  EXPECT_EQ(divider->geometry().left(), 16);
  EXPECT_EQ(group.card()->width() - divider->geometry().right() - 1, 16);
  EXPECT_EQ(divider->height(), 1);
  EXPECT_EQ(steps->geometry().top(), divider->geometry().bottom() + 1);
}

TEST(HomeCardsTest, TheRecordingCardShowsItsShortcutAndStartsVideoOrGIF) {
  struct Case {
    std::optional<QString> shortcut;
    bool unavailable;
    QString accessory;
    QString tooltip;
  };
  for (const Case& c : {Case{std::nullopt, false, QStringLiteral("No shortcut"), QString()},
                        Case{QStringLiteral("Alt+R"), true, QStringLiteral("Shortcut in use"), QString()},
                        Case{QStringLiteral("Alt+R"), false, QStringLiteral("Alt+R"), QStringLiteral("Alt+R")}}) {
    HomeRecordingCard card(c.shortcut, c.unavailable);
    EXPECT_EQ(accessoryText(card.accessory()), c.accessory);
    EXPECT_EQ(card.videoButton()->toolTip(), c.tooltip);
  }
  std::vector<bool> started;
  auto saved = HomeRecordingCard::startRecording();
  HomeRecordingCard::startRecording() = [&](bool gif) { started.push_back(gif); };
  HomeRecordingCard card(std::nullopt, false);
  card.videoButton()->click();
  card.gifButton()->click();
  HomeRecordingCard::startRecording() = saved;
  EXPECT_EQ(started, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace pictavo
