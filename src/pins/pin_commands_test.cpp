#include "pins/pin_window_controller.h"

#include "capture/delivery/delivery_hooks.h"
#include "capture/store/capture_document.h"
#include "capture/store/capture_store.h"
#include "capture/store/capture_work.h"
#include "foundation/settings/app_settings.h"
#include "pins/pin_manager.h"
#include "platform/defaults/user_defaults.h"
#include "platform/testing/event_loop.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace pictavo {
namespace {

class PinCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PinManager::setPointerWatch([](std::function<void()>) { return std::make_shared<int>(0); });
    DeliveryHooks::shared().openEditor = [this](const CaptureDocument& document) { opened.push_back(document.id); };
  }
  void TearDown() override {
    DeliveryHooks::shared().openEditor = nullptr;
    PinManager::shared().closeAll();
    PinManager::setPointerWatch(nullptr);
    QCoreApplication::processEvents();
    // The captures these tests store go again, once nothing writes them any more.
    processEventsUntil([] { return CaptureWork::pendingCount() == 0; });
    std::error_code ignored;
    std::filesystem::remove_all(CaptureStore::shared().directory(), ignored);
  }
  static QImage picture() {
    QImage image(30, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x33, 0x66, 0x99));
    return image;
  }
  std::vector<QUuid> opened;
};

TEST_F(PinCommandsTest, OpeningAPinWhoseCaptureIsStillBeingWrittenWaitsThenOpensOnce) {
  const QUuid pending = QUuid::createUuid();
  PinWindowController* pin = PinManager::shared().pin(picture(), QSizeF(30, 20), pending, QRectF(50, 50, 30, 20));
  std::function<void()> release = CaptureWork::hold();
  ASSERT_TRUE(pin->waitsForPendingCapture());
  pin->openInEditor();
  processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_TRUE(opened.empty());
  release();
  ASSERT_TRUE(processEventsUntil([&] { return !opened.empty(); }, std::chrono::seconds(10)));
  processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(PinCommandsTest, APinOfAStoredCaptureReadsItsProjectOffTheInterfaceThread) {
  auto made = CaptureDocument::make(picture(), QSizeF(30, 20), {}, "Stored", CaptureKind::area, {});
  ASSERT_TRUE(made);
  std::atomic<bool> saved{false};  // the save answers on its own thread
  CaptureStore::shared().save(*made, [&](std::expected<void, StoreError> result) { saved = result.has_value(); });
  ASSERT_TRUE(processEventsUntil([&] { return saved && CaptureWork::pendingCount() == 0; }, std::chrono::seconds(10)));
  PinWindowController* pin = PinManager::shared().pin(picture(), QSizeF(30, 20), made->id, QRectF(50, 50, 30, 20));
  pin->openInEditor();
  EXPECT_TRUE(opened.empty()) << "the project was read on the interface thread";
  EXPECT_EQ(CaptureWork::pendingCount(), 1);
  ASSERT_TRUE(processEventsUntil([&] { return !opened.empty(); }, std::chrono::seconds(10)));
  EXPECT_EQ(opened, std::vector<QUuid>{made->id});
}

TEST_F(PinCommandsTest, EachOpenOfAClipboardPinAddsItsOwnHistoryItem) {
  PinWindowController* pin = PinManager::shared().pin(picture(), QSizeF(30, 20), {}, QRectF(50, 50, 30, 20));
  pin->openInEditor();
  ASSERT_TRUE(processEventsUntil([&] { return opened.size() == 1; }, std::chrono::seconds(10)));
  pin->openInEditor();
  ASSERT_TRUE(processEventsUntil([&] { return opened.size() == 2; }, std::chrono::seconds(10)));
  EXPECT_NE(opened[0], opened[1]);
  EXPECT_TRUE(pin->documentID().isNull());
  for (const QUuid& id : opened) EXPECT_TRUE(CaptureStore::shared().entry(id)) << id.toString().toStdString();
}

TEST_F(PinCommandsTest, PinsLeaveNothingInTheSettingsOrTheHistory) {
  const std::filesystem::path settings = AppSettings::shared().defaults().file();
  const bool existed = std::filesystem::exists(settings);
  const auto before = existed ? std::filesystem::last_write_time(settings) : std::filesystem::file_time_type();
  PinWindowController* pin = PinManager::shared().pin(picture(), QSizeF(30, 20), {}, QRectF(50, 50, 30, 20));
  pin->setZoom(2);
  pin->setOpacity(0.6);
  pin->setLocked(true);
  pin->setShowsOnAllDesktops(false);
  PinManager::shared().setHidden(true);
  PinManager::shared().closeAll();
  processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(std::filesystem::exists(settings), existed);
  if (existed) { EXPECT_EQ(std::filesystem::last_write_time(settings), before); }
  const auto entries = CaptureStore::shared().allEntries();
  ASSERT_TRUE(entries);
  EXPECT_TRUE(entries->empty());
}

}  // namespace
}  // namespace pictavo
