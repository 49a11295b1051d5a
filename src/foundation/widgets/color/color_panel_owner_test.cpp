#include "foundation/widgets/color/color_panel_owner.h"

#include <QColorDialog>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace pictavo {
namespace {

TEST(ColorPanelOwner, TheLastOpenerGetsTheFinalColourAndOnlyTheOwnerCanRelease) {
  QObject first;
  QObject second;
  QColor toFirst;
  QColor toSecond;
  ColorPanel::open(&first, Qt::red, [&](const QColor& color) { toFirst = color; });
  QColorDialog* panel = ColorPanel::existingPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->testOption(QColorDialog::ShowAlphaChannel));
  EXPECT_FALSE(panel->isModal());
  EXPECT_EQ(panel->currentColor(), QColor(Qt::red));

  ColorPanel::open(&second, Qt::blue, [&](const QColor& color) { toSecond = color; });
  EXPECT_EQ(ColorPanel::existingPanel(), panel) << "one shared panel";
  // Another pane closing leaves the panel with its owner.
  ColorPanel::release(&first);
  EXPECT_EQ(ColorPanel::colorPanelOwner(), &second);

  // Moving through colours reports nothing; the final choice goes to the owner alone.
  panel->setCurrentColor(Qt::green);
  EXPECT_FALSE(toSecond.isValid());
  Q_EMIT panel->colorSelected(QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(toSecond, QColor(0x12, 0x34, 0x56));
  EXPECT_FALSE(toFirst.isValid());

  ColorPanel::release(&second);
  EXPECT_EQ(ColorPanel::colorPanelOwner(), nullptr);
  toSecond = QColor();
  Q_EMIT panel->colorSelected(Qt::yellow);
  EXPECT_FALSE(toSecond.isValid());
  panel->hide();
}

TEST(ColorPanelOwner, AnOwnerThatIsGoneGetsNothing) {
  int calls = 0;
  auto owner = std::make_unique<QObject>();
  ColorPanel::open(owner.get(), Qt::red, [&](const QColor&) { ++calls; });
  owner.reset();
  EXPECT_EQ(ColorPanel::colorPanelOwner(), nullptr);
  Q_EMIT ColorPanel::existingPanel()->colorSelected(Qt::blue);
  EXPECT_EQ(calls, 0);
  ColorPanel::existingPanel()->hide();
}

TEST(ColorPanelOwner, ALivePreviewingOwnerHearsEveryColourButNotItsOwnStartingColour) {
  QObject owner;
  std::vector<QColor> heard;
  ColorPanel::open(&owner, Qt::red, [&](const QColor& color) { heard.push_back(color); },
                   ColorPanel::Reports::everyChange);
  QColorDialog* panel = ColorPanel::existingPanel();
  EXPECT_TRUE(heard.empty());
  panel->setCurrentColor(Qt::green);
  panel->setCurrentColor(Qt::blue);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard.back(), QColor(Qt::blue));

  // The next owner that wants only final colours does not hear moves.
  QObject next;
  int finals = 0;
  ColorPanel::open(&next, Qt::white, [&](const QColor&) { ++finals; });
  panel->setCurrentColor(Qt::black);
  EXPECT_EQ(finals, 0);
  EXPECT_EQ(heard.size(), 2u);
  ColorPanel::release(&next);
  panel->hide();
}

}  // namespace
}  // namespace pictavo
