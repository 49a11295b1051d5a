#include "mainwindow/pins_view_controller.h"

#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/status/status_views.h"
#include "mainui/grid.h"
#include "mainwindow/main_window_test_support.h"
#include "mainwindow/pin_preview.h"
#include "pins/pin_manager.h"
#include "pins/pin_window_controller.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using testsupport::MainWindowFixture;

QStringList chipTexts(QWidget* card) {
  QStringList texts;
  for (Chip* chip : card->findChildren<Chip*>()) texts << chip->text();
  return texts;
}

TEST(PinsViewControllerTest, OpacityChipsRoundHalfAwayFromZeroBelowNinetyNinePercent) {
  struct Case {
    double opacity;
    std::optional<QString> text;
  };
  for (const Case& c : {Case{1.0, std::nullopt}, Case{0.99, std::nullopt}, Case{0.985, QStringLiteral("Opacity 99%")},
                        Case{0.5, QStringLiteral("Opacity 50%")}, Case{0.4, QStringLiteral("Opacity 40%")}}) {
    EXPECT_EQ(PinsViewController::opacityChipText(c.opacity), c.text) << c.opacity;
  }
}

TEST(PinsViewControllerTest, APreviewScalesTheImageIntoTheMiddleOfItsBackdrop) {
  EXPECT_EQ(PinPreview::imageFrame(QRectF(0, 0, 300, 180), QSizeF(1000, 100)), QRectF(42, 80, 216, 21));
  EXPECT_EQ(PinPreview::imageFrame(QRectF(0, 0, 300, 180), QSizeF(100, 1000)), QRectF(144, 27, 12, 126));
  EXPECT_EQ(PinPreview::imageFrame(QRectF(0, 0, 300, 180), QSizeF(0, 100)), std::nullopt);
}

TEST(PinsViewControllerTest, WithoutPinsOnlyTheEmptyStateAndPinClipboardShow) {
  MainWindowFixture fixture(0);
  fixture.main->show(MainPage::pins);
  auto& page = static_cast<PinsViewController&>(fixture.main->pageController(MainPage::pins));
  EXPECT_TRUE(page.unlockAllButton()->isHidden());
  EXPECT_TRUE(page.closeAllButton()->isHidden());
  EXPECT_FALSE(page.pinClipboardButton()->isHidden());
  EXPECT_TRUE(page.scroll()->isHidden());
  EXPECT_NE(firstSubview<QWidget>(page.emptyHolder(), QStringLiteral("pins.empty")), nullptr);
}

TEST(PinsViewControllerTest, CardsShowEachPinsStateAndFollowTheManager) {
  MainWindowFixture fixture(0);
  QImage image(100, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::darkGreen);
  PinWindowController* plain = PinManager::shared().pin(image, QSizeF(100, 40), QUuid(), QRectF(20, 20, 100, 40));
  PinWindowController* faded = PinManager::shared().pin(image, QSizeF(100, 40), QUuid(), QRectF(200, 20, 100, 40));
  faded->setOpacity(0.5);
  faded->setLocked(true);
  fixture.main->show(MainPage::pins);
  auto& page = static_cast<PinsViewController&>(fixture.main->pageController(MainPage::pins));
  ASSERT_EQ(page.grid()->items().size(), 3);
  EXPECT_TRUE(chipTexts(page.grid()->items()[0]).isEmpty());
  EXPECT_EQ(chipTexts(page.grid()->items()[1]), (QStringList{QStringLiteral("Locked"), QStringLiteral("Opacity 50%")}));
  EXPECT_EQ(firstSubview<OBButton>(page.grid()->items()[1], QStringLiteral("pins.card.lock"))->title(), QStringLiteral("Unlock"));
  EXPECT_EQ(page.grid()->items()[2]->objectName(), QStringLiteral("pins.another"));
  EXPECT_FALSE(page.unlockAllButton()->isHidden());
  EXPECT_FALSE(page.closeAllButton()->isHidden());

  // Unlocking through the card: the manager's announcement rebuilds the page.
  firstSubview<OBButton>(page.grid()->items()[1], QStringLiteral("pins.card.lock"))->click();
  ASSERT_TRUE(processEventsUntil([&] { return page.unlockAllButton()->isHidden(); }));
  EXPECT_FALSE(faded->isLocked());

  // Close shrinks and fades the pin away, as the pin's own close does, before it leaves the manager.
  QPointer<PinWindowController> closing(plain);
  firstSubview<OBButton>(page.grid()->items()[0], QStringLiteral("pins.card.close"))->click();
  ASSERT_TRUE(closing);
  EXPECT_TRUE(closing->isDismissing());
  EXPECT_EQ(PinManager::shared().controllers().size(), 2u);
  ASSERT_TRUE(processEventsUntil([&] { return page.grid()->items().size() == 2; }));
  EXPECT_EQ(PinManager::shared().controllers(), std::vector<PinWindowController*>{faded});
  PinManager::shared().closeAll();
}

}  // namespace
}  // namespace pictavo
