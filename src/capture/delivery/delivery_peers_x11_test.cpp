#include "capture/delivery/capture_actions.h"

#include "capture/delivery/delivery_test_support.h"
#include "platform/testing/event_loop.h"

#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace testsupport;

// What another program reads from the clipboard; our event loop answers it meanwhile.
QByteArray xclip(const QString& target) {
  QProcess reader;
  reader.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                         target, QStringLiteral("-o")});
  EXPECT_TRUE(processEventsUntil([&] { return reader.state() == QProcess::NotRunning; }));
  return reader.readAllStandardOutput();
}

QImage decoded(const QByteArray& png) { return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32); }

struct ClipboardPeer : DeliveryFixture {};

TEST_F(ClipboardPeer, AnotherProgramReadsTheCopiedPNGPixelForPixel) {
  ASSERT_TRUE(CaptureActions::copyPNG(document.basePNG, std::nullopt));
  EXPECT_TRUE(xclip(QStringLiteral("TARGETS")).contains("image/png"));
  EXPECT_EQ(xclip(QStringLiteral("image/png")), document.basePNG);
}

TEST_F(ClipboardPeer, ALosslessRecompressionKeepsEveryPixel) {
  bool compressed = false;
  auto observation = NotificationCenter::defaultCenter().addObserver(
      ImageCompressor::clipboardCompressedNotification(), [&](const Notification&) { compressed = true; });
  ASSERT_TRUE(CaptureActions::copyPNG(document.basePNG, ImageCompression{100, true}));
  ASSERT_TRUE(processEventsUntil([&] { return compressed; }));
  EXPECT_EQ(decoded(xclip(QStringLiteral("image/png"))), decoded(document.basePNG));
}

TEST_F(ClipboardPeer, CopyAsFileOffersTheDragCopyToFileManagers) {
  ASSERT_TRUE(writeNow(store, document));
  CaptureActions::copyAsFile(document.id, store);
  const QByteArray targets = xclip(QStringLiteral("TARGETS"));
  EXPECT_TRUE(targets.contains("text/uri-list")) << targets.toStdString();
  EXPECT_TRUE(targets.contains("x-special/gnome-copied-files")) << targets.toStdString();
  const QUrl url(QString::fromUtf8(xclip(QStringLiteral("text/uri-list"))).trimmed());
  const std::filesystem::path file = url.toLocalFile().toStdString();
  EXPECT_EQ(file.parent_path().parent_path().parent_path(), AppPaths::caches() / "Orbeni-Drag");
  EXPECT_EQ(*FileOps::readFile(file), *FileOps::readFile(store.imageURL(document.id)));
  EXPECT_TRUE(xclip(QStringLiteral("x-special/gnome-copied-files")).startsWith("copy\n"));
}

}  // namespace
}  // namespace pictavo
