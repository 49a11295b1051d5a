// "Annotate Clipboard Image" with another program owning the clipboard, as on a desktop.
#include "app/open_image.h"

#include "capture/store/capture_store.h"
#include "capture/store/document_test_support.h"
#include "capture/store/pasted_image.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/testing/clipboard_owner_x_client.h"
#include "platform/testing/event_loop.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

QByteArray encoded(QSize size, const char* format) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

TEST(OpenImageX11Test, TheClipboardIsFetchedOffTheInterfaceThreadAndOnlyUntilAPictureDecodes) {
  OpenImage::installClipboardReader();
  ASSERT_TRUE(PastedImage::hasClipboardReader());
  testing::ClipboardOwnerXClient owner({{QStringLiteral("image/png"), encoded({6, 5}, "PNG")},
                                        {QStringLiteral("image/bmp"), encoded({3, 3}, "BMP")}});
  ASSERT_TRUE(owner.owns());
  // As a user's copy in another program is: this process has heard that its own copy of an earlier test was
  // taken over, so the clipboard is asked of its owner.
  ASSERT_TRUE(processEventsUntil([] { return !QGuiApplication::clipboard()->ownsClipboard(); }));
  CaptureStore store{std::filesystem::path(QDir::home().filePath(QStringLiteral("history")).toStdString())};

  owner.hold();
  std::optional<std::vector<CaptureDocument>> opened;
  OpenImage::openClipboard(store, false, [&](std::vector<CaptureDocument> documents) { opened = documents; });
  // While the owner keeps its answer, the interface goes on answering.
  bool answered = false;
  MainQueue::async([&] { answered = true; });
  EXPECT_TRUE(processEventsUntil([&] { return answered && owner.holdingAnAnswer(); }));
  EXPECT_FALSE(opened.has_value());
  // Capture work waits for nothing the owner holds: a screenshot saved meanwhile is filed.
  std::optional<std::expected<void, StoreError>> saved;
  store.save(testsupport::documentWith({4, 4}, {4, 4}), [&](auto result) { saved = result; });
  EXPECT_TRUE(processEventsUntil([&] { return saved.has_value(); }, std::chrono::seconds(60)));
  EXPECT_TRUE(saved && *saved);
  EXPECT_FALSE(opened.has_value()) << "the save did not wait for the clipboard";
  owner.letGo();

  ASSERT_TRUE(processEventsUntil([&] { return opened.has_value(); }));
  ASSERT_EQ(opened->size(), 1u);
  EXPECT_EQ(opened->front().basePixelSize(), QSize(6, 5));
  EXPECT_EQ(owner.transfers(QStringLiteral("image/png")), 1);
  EXPECT_EQ(owner.transfers(QStringLiteral("image/bmp")), 0) << "fetched after the first picture decoded";
  PastedImage::setClipboardReader({});
}

}  // namespace
}  // namespace pictavo
