#include "app/whats_new.h"

#include "app/main_window_installation.h"
#include "app/shell_services.h"
#include "app/test_pictures.h"
#include "foundation/widgets/layout/view_tree.h"
#include "mainui/grid.h"
#include "mainwindow/home_action_row.h"
#include "mainwindow/main_window_services.h"
#include "mainwindow/main_window_test_support.h"
#include "platform/testing/event_loop.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

std::vector<QWidget*> itemRows() {
  std::vector<QWidget*> rows;
  for (const WhatsNew::Item& item : WhatsNew::items())
    rows.push_back(new HomeActionRow(item.symbol, item.title, item.detail, new QLabel(QStringLiteral("Settings"))));
  return rows;
}

// The column of each row, read from where the grid placed it.
std::vector<int> columnsOf(const MainUI::Grid& grid) {
  std::vector<int> columns;
  for (QWidget* row : grid.items()) columns.push_back(row->x() > 0 ? 1 : 0);
  return columns;
}

TEST(WhatsNewCardTest, RowsTakeTwoColumnsOfAtLeast280PointsAndReflowOnResize) {
  WhatsNewCard card;
  card.setAttribute(Qt::WA_DontShowOnScreen);
  card.setRows(itemRows());
  card.show();
  const struct {
    int width;
    std::vector<int> columns;
  } widths[] = {{600, {0, 1, 0, 1}}, {500, {0, 0, 0, 0}}, {600, {0, 1, 0, 1}}};
  for (const auto& w : widths) {
    SCOPED_TRACE(w.width);
    card.resize(w.width, card.heightForWidth(w.width) > 0 ? card.heightForWidth(w.width) : 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(columnsOf(*card.grid()), w.columns);
    for (QWidget* row : card.grid()->items()) EXPECT_GE(row->width(), 280);
  }
}

// Every element of the accessibility tree under `root` with `role` and `name`.
int countElements(QAccessibleInterface* root, QAccessible::Role role, const QString& name) {
  if (!root) return 0;
  int found = root->role() == role && root->text(QAccessible::Name) == name;
  for (int i = 0; i < root->childCount(); ++i) found += countElements(root->child(i), role, name);
  return found;
}

// The card on the home page as an updated user sees it: build/test/home-whats-new-light.png and -dark.png.
TEST(WhatsNewCardTest, HomeShowsTheCardAsOneGroupLightAndDark) {
  ShellSettings::shared().setOnboardingCompleted(true);
  const MainWindowServices saved = MainWindowServices::shared();
  installMainWindow(ShellServices::shared());
  testsupport::MainWindowFixture fixture(3);
  ASSERT_TRUE(fixture.loadHistory());
  fixture.main->show(MainPage::home);
  ASSERT_TRUE(processEventsUntil([&] { return fixture.main->tutorialsLoaded(); }));
  auto* card = fixture.main->window()->findChild<WhatsNewCard*>(QStringLiteral("home.whatsNew"));
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(card->isVisible());
  EXPECT_EQ(card->grid()->items().size(), int(WhatsNew::items().size()));

  QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(fixture.main->window());
  EXPECT_EQ(countElements(tree, QAccessible::Grouping, QStringLiteral("What's New in Pictavo")), 1);
  QAccessibleInterface* group = QAccessible::queryAccessibleInterface(card);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->role(), QAccessible::Grouping);
  // The group holds its rows and its hide button, each reachable on its own.
  EXPECT_GE(countElements(group, QAccessible::Button, QStringLiteral("Hide")), 1);

  for (const bool dark : {false, true}) {
    forceAppearance(fixture.main->window(), Appearance{dark, false});
    fixture.main->window()->update();
    QCoreApplication::processEvents();
    const QImage shot = fixture.main->window()->grab().toImage();
    ASSERT_TRUE(shot.save(testing::picturePath(
        QStringLiteral("home-whats-new-%1.png").arg(dark ? QStringLiteral("dark") : QStringLiteral("light")))));
  }
  forceAppearance(fixture.main->window(), std::nullopt);
  MainWindowServices::shared() = saved;
}

}  // namespace
}  // namespace pictavo
