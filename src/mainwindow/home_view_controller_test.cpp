#include "mainwindow/home_view_controller.h"

#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/layout_audit.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/status/status_views.h"
#include "mainwindow/home_action_card.h"
#include "mainwindow/home_action_row.h"
#include "mainui/grid.h"
#include "mainwindow/main_window_test_support.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using testsupport::MainWindowFixture;

HomeViewController& homeOf(MainWindowFixture& fixture) {
  fixture.main->show(MainPage::home);
  return static_cast<HomeViewController&>(fixture.main->pageController(MainPage::home));
}

QString accessoryOf(QWidget* page, const QString& identifier) {
  auto* card = firstSubview<MainUI::ClickableCard>(page, identifier);
  if (auto* big = dynamic_cast<HomeActionCard*>(card)) return accessoryText(big->accessory());
  if (auto* row = dynamic_cast<HomeActionRow*>(card)) return accessoryText(row->accessory());
  return QStringLiteral("(no card)");
}

// Restores the shell hooks a test replaced.
struct ServicesGuard {
  MainWindowServices saved = MainWindowServices::shared();
  ~ServicesGuard() { MainWindowServices::shared() = saved; }
};

// At 1080 × 700 every card and group keeps the room it asks for: the page scrolls rather than squeeze them.
TEST(HomeViewControllerTest, ASmallWindowScrollsThePageRatherThanSqueezeItsCards) {
  MainWindowFixture fixture(12);
  ASSERT_TRUE(fixture.loadHistory());
  HomeViewController& home = homeOf(fixture);
  fixture.main->window()->resize(1080, 700);
  fixture.main->window()->show();
  QWidget* page = home.view();
  // Laid out once the wrapped texts have settled; a squeezed card never settles.
  processEventsUntil([&] { return layoutProblems(page).isEmpty(); }, std::chrono::seconds(5));
  const QStringList problems = layoutProblems(page);
  EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

TEST(HomeViewControllerTest, ASearchHandsOnlyTheWordsToHistory) {
  struct Case {
    QString typed;
    std::optional<QString> handed;
  };
  for (const Case& c : {Case{QStringLiteral(" invoice\n"), QStringLiteral("invoice")},
                        Case{QStringLiteral("\tq3 report "), QStringLiteral("q3 report")},
                        Case{QStringLiteral("   "), std::nullopt}, Case{QString(), std::nullopt}}) {
    EXPECT_EQ(HomeViewController::searchText(c.typed), c.handed) << c.typed.toStdString();
  }
}

TEST(HomeViewControllerTest, SearchingSwitchesToHistoryWithTheWordAndEmptiesTheField) {
  MainWindowFixture fixture(0);
  HomeViewController& home = homeOf(fixture);
  home.searchBox()->field()->setText(QStringLiteral("   "));
  home.search();
  EXPECT_EQ(fixture.main->page(), MainPage::home);
  EXPECT_EQ(home.searchBox()->field()->text(), QStringLiteral("   "));
  EXPECT_TRUE(fixture.searches.empty());

  home.searchBox()->field()->setText(QStringLiteral(" invoice\n"));
  home.search();
  EXPECT_EQ(fixture.main->page(), MainPage::library);
  EXPECT_EQ(fixture.searches, std::vector<QString>{QStringLiteral("invoice")});
  EXPECT_EQ(fixture.focusCount, 1);
  EXPECT_TRUE(home.searchBox()->field()->text().isEmpty());
}

TEST(HomeViewControllerTest, CardsAreRebuiltOnlyWhenShortcutsOrConflictsChange) {
  ServicesGuard guard;
  std::set<AppAction> unavailable;
  MainWindowServices::shared().unavailableShortcuts = [&] { return unavailable; };
  MainWindowFixture fixture(0);
  HomeViewController& home = homeOf(fixture);
  EXPECT_EQ(home.cardBuilds(), 1);
  home.refreshPage();
  fixture.main->select(MainPage::home);
  EXPECT_EQ(home.cardBuilds(), 1);

  AppSettings::shared().setShortcut(std::optional<KeyCombo>(), AppAction::captureWindow, false);
  home.refreshPage();
  EXPECT_EQ(home.cardBuilds(), 2);
  EXPECT_EQ(accessoryOf(home.view(), QStringLiteral("home.action.captureWindow")), QStringLiteral("No shortcut"));

  unavailable = {AppAction::captureArea};
  home.refreshPage();
  EXPECT_EQ(home.cardBuilds(), 3);
  EXPECT_EQ(accessoryOf(home.view(), QStringLiteral("home.action.captureArea")), QStringLiteral("Shortcut in use"));
  // The hint then names no shortcut.
  EXPECT_TRUE(home.hint()->text().contains(QStringLiteral("Everything you capture lands in History.")));
}

// A desktop without a window list or shared clicks (Wayland) gets no Window card, no Scrolling row and no Record
// Steps row: none would work there. Record Screen names only what it can record.
TEST(HomeViewControllerTest, ActionsTheDesktopCannotDoAreNotOffered) {
  ServicesGuard guard;
  MainWindowServices::shared().unavailableActions = [] {
    return std::set<AppAction>{AppAction::captureWindow, AppAction::captureScrolling, AppAction::recordSteps};
  };
  MainWindowFixture fixture(0);
  QWidget* page = homeOf(fixture).view();
  for (const char* gone : {"home.action.captureWindow", "home.action.captureScrolling", "home.action.recordSteps"})
    EXPECT_EQ(page->findChild<QWidget*>(QString::fromLatin1(gone)), nullptr) << gone;
  for (const char* kept : {"home.action.captureArea", "home.action.captureFullscreen", "home.action.pinClipboard",
                           "home.action.phone", "home.action.recordScreen"})
    EXPECT_NE(page->findChild<QWidget*>(QString::fromLatin1(kept)), nullptr) << kept;
  QStringList texts;
  for (const QLabel* label : page->findChild<QWidget*>(QStringLiteral("home.action.recordScreen"))->findChildren<QLabel*>())
    texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Area or display"))) << texts.join(u'|').toStdString();
}

TEST(HomeViewControllerTest, TheHintsShortcutTakesThePrimaryTextColourOfTheAppearanceItIsDrawnIn) {
  MainWindowFixture fixture(0);
  ASSERT_TRUE(fixture.loadHistory());
  HomeViewController& home = homeOf(fixture);
  const QString keys = AppSettings::shared().shortcut(AppAction::captureArea)->displayString();
  const auto keyColour = [&](bool dark) {
    forceAppearance(fixture.main->window(), Appearance{dark, false});
    home.hint()->grab();
    return QStringLiteral("color:%1; font-weight:600\">%2</span>")
        .arg(Theme::textPrimary().resolve(Appearance{dark, false}).name(), keys);
  };
  for (const bool dark : {true, false, true}) {
    const QString expected = keyColour(dark);
    EXPECT_TRUE(home.hint()->text().contains(expected)) << (dark ? "dark" : "light");
  }
  forceAppearance(fixture.main->window(), std::nullopt);
}

TEST(HomeViewControllerTest, TheHintAndTheEmptyHistoryNameTheAreaShortcut) {
  MainWindowFixture fixture(0);
  ASSERT_TRUE(fixture.loadHistory());
  HomeViewController& home = homeOf(fixture);
  const QString keys = AppSettings::shared().shortcut(AppAction::captureArea)->displayString();
  EXPECT_TRUE(home.hint()->text().contains(QStringLiteral("font-weight:600\">%1</span>").arg(keys)));
  EXPECT_EQ(home.recentEmpty()->text(),
            QStringLiteral("Your captures will appear here. Press %1 to take the first one.").arg(keys));
  EXPECT_FALSE(home.recentEmpty()->isHidden());
  EXPECT_TRUE(home.recentAll()->isHidden());
  EXPECT_TRUE(home.recentGrid()->isHidden());
}

TEST(HomeViewControllerTest, TwelveCapturesShowTheNewestFiveAndALinkToAllTwelve) {
  MainWindowFixture fixture(12);
  ASSERT_TRUE(fixture.loadHistory());
  HomeViewController& home = homeOf(fixture);
  ASSERT_EQ(home.recentGrid()->items().size(), 5);
  const std::vector<CaptureEntry> entries = fixture.main->index()->entries();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(home.recentGrid()->items()[i]->objectName(),
              QStringLiteral("home.recent.") + json::uuidString(entries[i].id));
  }
  EXPECT_EQ(entries.front().title, QStringLiteral("Capture 11"));
  EXPECT_EQ(home.recentAll()->title(), QStringLiteral("See all 12"));
  EXPECT_TRUE(home.recentEmpty()->isHidden());
  // Nothing changed: the tiles stay.
  const int builds = home.tileBuilds();
  home.refreshPage();
  EXPECT_EQ(home.tileBuilds(), builds);

  home.recentAll()->click();
  EXPECT_EQ(fixture.main->page(), MainPage::library);
}

TEST(HomeViewControllerTest, RecentTilesCarryTheHistorysChips) {
  MainWindowFixture fixture(3);
  const std::vector<CaptureEntry> chipped = testsupport::writeChippedCaptures(fixture.folder);
  ASSERT_TRUE(fixture.loadHistory());
  HomeViewController& home = homeOf(fixture);
  const QStringList expected{"00:42", "GIF · 01:15", "Long", "QR Code"};
  for (int i = 0; i < 4; ++i) {
    auto* tile = firstSubview<QWidget>(home.recentGrid(), QStringLiteral("home.recent.") + json::uuidString(chipped[i].id));
    ASSERT_NE(tile, nullptr) << i;
    const auto chips = tile->findChildren<Chip*>();
    ASSERT_EQ(chips.size(), 1) << i;
    EXPECT_EQ(chips.front()->text(), expected[i]);
  }
  // A plain capture has none.
  const QWidget* plain = home.recentGrid()->items().back();
  EXPECT_TRUE(plain->findChildren<Chip*>().isEmpty()) << plain->objectName().toStdString();
}

TEST(HomeViewControllerTest, WhatsNewNamesRecordingsUntilTheFirstRecordingThenTheLatestOne) {
  ServicesGuard guard;
  MainWindowServices& services = MainWindowServices::shared();
  std::vector<QWidget*> shownRows;
  services.whatsNewShouldShow = [] { return true; };
  services.whatsNewItems = [] {
    return std::vector<MainWindowServices::WhatsNewItem>{
        {QStringLiteral("captions"), QStringLiteral("film"), QStringLiteral("Captions"), QStringLiteral("From your voice."),
         MainWindowServices::WhatsNewItem::Destination::latestRecording, {}}};
  };
  services.makeWhatsNewCard = [](std::function<void()>) { return new QWidget; };
  services.setWhatsNewRows = [&](QWidget* card, const std::vector<QWidget*>& rows) {
    for (QWidget* row : rows) row->setParent(card);
    shownRows = rows;
  };
  MainWindowFixture fixture(3);
  ASSERT_TRUE(fixture.loadHistory());
  HomeViewController& home = homeOf(fixture);
  ASSERT_EQ(shownRows.size(), 1u);
  EXPECT_EQ(accessoryText(static_cast<HomeActionRow*>(shownRows[0])->accessory()), QStringLiteral("Recordings"));
  static_cast<HomeActionRow*>(shownRows[0])->activate();
  EXPECT_EQ(fixture.main->page(), MainPage::library);
  EXPECT_EQ(fixture.recordingsShown, 1);

  // The first recording arrives: the rows are built again once.
  testsupport::writeHistory(fixture.folder, 1, 1);
  fixture.main->index()->reload();
  ASSERT_TRUE(processEventsUntil([&] { return fixture.main->index()->entries().size() == 4; }));
  home.refreshPage();
  ASSERT_EQ(shownRows.size(), 1u);
  EXPECT_EQ(accessoryText(static_cast<HomeActionRow*>(shownRows[0])->accessory()), QStringLiteral("Latest Recording"));
}

}  // namespace
}  // namespace pictavo
