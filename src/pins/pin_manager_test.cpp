#include "pins/pin_manager.h"

#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "pins/pin_accessory_panel.h"
#include "pins/pin_panel.h"
#include "pins/pin_window_controller.h"
#include "platform/notifications/notification_center.h"
#include "platform/testing/event_loop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

QImage redPicture() {
  QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::red);
  return image;
}

QString toastTitle() {
  QCoreApplication::processEvents();
  HUDPanel* panel = Toast::panel();
  if (!panel || !panel->isVisible()) return {};
  auto* title = panel->findChild<QLabel*>(QStringLiteral("toast.title"));
  return title ? title->text() : QString();
}

class PinManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PinManager::setPointerWatch([this](std::function<void()>) {
      ++watchesStarted;
      return std::make_shared<int>(0);
    });
    observation = NotificationCenter::defaultCenter().addObserver(PinManager::pinsChanged, [this](const Notification&) {
      ++announcements;
    });
    PinManager::shared().onPinCountChanged = [this](int count) { counts.push_back(count); };
    Toast::hide();
  }
  void TearDown() override {
    PinManager::shared().onPinCountChanged = nullptr;
    PinManager::shared().closeAll();
    PinManager::setPointerWatch(nullptr);
    QCoreApplication::processEvents();
  }
  PinWindowController* pin(const QUuid& id = {}) {
    return PinManager::shared().pin(redPicture(), QSizeF(40, 30), id, QRectF(100, 100, 40, 30));
  }
  void reset() {
    announcements = 0;
    counts.clear();
  }

  NotificationCenter::Observation observation;
  int announcements = 0;
  int watchesStarted = 0;
  std::vector<int> counts;
};

TEST_F(PinManagerTest, ClosingAllAnnouncesOncePerPinDownToZero) {
  pin();
  pin();
  pin();
  reset();
  PinManager::shared().closeAll();
  EXPECT_EQ(announcements, 3);
  EXPECT_EQ(counts, (std::vector<int>{2, 1, 0}));
  EXPECT_TRUE(PinManager::shared().controllers().empty());
}

// The desktop closing a pin's window (sway's kill) closes the pin: its toolbar goes and it is no longer counted.
TEST_F(PinManagerTest, APinWindowTheDesktopClosesIsNoLongerAPin) {
  PinWindowController* closing = pin();
  pin();
  reset();
  QPointer<PinPanel> window = closing->window();
  QCloseEvent asked;
  QCoreApplication::sendEvent(window, &asked);
  ASSERT_TRUE(processEventsUntil([] { return PinManager::shared().controllers().size() == 1; }));
  EXPECT_EQ(counts, std::vector<int>{1});
  EXPECT_EQ(announcements, 1);
  EXPECT_TRUE(!window || !window->isVisible());
}

TEST_F(PinManagerTest, UnlockingAllAnnouncesOnlyForLockedPinsAndStopsWatchingThePointer) {
  pin();
  PinWindowController* locked = pin();
  pin();
  locked->setLocked(true);
  EXPECT_TRUE(PinManager::shared().watchesPointer());
  EXPECT_TRUE(locked->lockHintPanel()->isVisible());
  reset();
  PinManager::shared().unlockAll();
  EXPECT_EQ(announcements, 1);
  EXPECT_EQ(PinManager::shared().lockedCount(), 0);
  EXPECT_FALSE(PinManager::shared().watchesPointer());
  EXPECT_FALSE(locked->lockHintPanel()->isVisible());
}

TEST_F(PinManagerTest, HidingAllStopsWatchingThePointerAndANewPinBringsTheHiddenBack) {
  PinWindowController* first = pin();
  first->setLocked(true);
  PinManager::shared().setHidden(true);
  EXPECT_EQ(toastTitle(), QStringLiteral("Pins hidden"));
  EXPECT_FALSE(PinManager::shared().watchesPointer());
  EXPECT_FALSE(first->window()->isVisible());
  EXPECT_FALSE(first->lockHintPanel()->isVisible());
  // A second hide changes nothing and says nothing.
  Toast::hide();
  reset();
  PinManager::shared().setHidden(true);
  EXPECT_EQ(announcements, 0);
  EXPECT_EQ(toastTitle(), QString());

  PinWindowController* second = pin();
  EXPECT_FALSE(PinManager::shared().pinsHidden());
  EXPECT_TRUE(first->window()->isVisible());
  EXPECT_EQ(PinManager::shared().controllers().back(), second);
  EXPECT_TRUE(PinManager::shared().watchesPointer());
}

TEST_F(PinManagerTest, HidingWithNothingPinnedSaysSoAndClosingTheLastHiddenPinShowsAgain) {
  PinManager::shared().setHidden(false);
  EXPECT_EQ(toastTitle(), QStringLiteral("Nothing is pinned"));
  PinWindowController* only = pin();
  PinManager::shared().setHidden(true);
  only->closeImmediately();
  EXPECT_FALSE(PinManager::shared().pinsHidden());
}

TEST_F(PinManagerTest, OpacityChangesAreCoalescedIntoOneDelayedAnnouncement) {
  PinWindowController* faded = pin();
  reset();
  for (int step = 100; step >= 20; --step) faded->setOpacity(step / 100.0);
  EXPECT_EQ(announcements, 0);
  ASSERT_TRUE(processEventsUntil([&] { return announcements > 0; }));
  // Nothing more arrives once the changes have stopped.
  processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(announcements, 1);
  EXPECT_DOUBLE_EQ(faded->storedOpacity(), 0.2);
}

TEST_F(PinManagerTest, PinnedDocumentIDsNameEachCaptureOnceAndSkipClipboardPins) {
  const QUuid capture = QUuid::createUuid();
  pin(capture);
  pin(capture);
  pin();
  EXPECT_EQ(PinManager::shared().pinnedDocumentIDs(), QSet<QUuid>{capture});
}

TEST_F(PinManagerTest, PinningTheClipboardWithoutAPictureSaysSoAndPinsNothing) {
  QGuiApplication::clipboard()->setText(QStringLiteral("just words"));
  PinManager::shared().pinClipboard();
  ASSERT_TRUE(processEventsUntil([&] { return !toastTitle().isEmpty(); }));
  EXPECT_EQ(toastTitle(), QStringLiteral("No image on the clipboard"));
  EXPECT_TRUE(PinManager::shared().controllers().empty());
}

TEST_F(PinManagerTest, PinningTheClipboardPinsItsPictureWithoutACaptureID) {
  QImage picture(120, 90, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  QGuiApplication::clipboard()->setImage(picture);
  PinManager::shared().pinClipboard();
  EXPECT_TRUE(PinManager::shared().controllers().empty()) << "decoded on the interface thread";
  ASSERT_TRUE(processEventsUntil([] { return !PinManager::shared().controllers().empty(); }));
  ASSERT_EQ(PinManager::shared().controllers().size(), 1u);
  const PinWindowController* pinned = PinManager::shared().controllers().front();
  EXPECT_TRUE(pinned->documentID().isNull());
  EXPECT_EQ(pinned->window()->size(), QSize(120, 90));
  EXPECT_EQ(pinned->sourceImage().pixelColor(5, 5), QColor(Qt::blue));
}

}  // namespace
}  // namespace pictavo
