#include "capture/delivery/quickpanel/quick_capture_panel.h"

#include "capture/delivery/quickpanel/quick_panel_test_support.h"
#include "capture/delivery/quickpanel/quick_panel_window.h"
#include "imagelib/bridge/image_compression.h"
#include "imagelib/bridge/image_compressor.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/typing_x_client.h"

#include <QClipboard>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace pictavo {
namespace {

using namespace testsupport;

constexpr std::uint32_t letterC = 0x0063;
constexpr std::uint32_t controlKey = 0xffe3;

// Another application on the same display: it tries the keys for itself, moves the pointer and types.
class Neighbour : public testing::TypingXClient {
 public:
  // True when Ctrl+C was free to take (it is given back at once).
  bool canTakeControlC() {
    const xcb_keycode_t code = keycode(letterC);
    xcb_generic_error_t* error = xcb_request_check(
        c_, xcb_grab_key_checked(c_, 1, screen_->root, XCB_MOD_MASK_CONTROL, code, XCB_GRAB_MODE_ASYNC,
                                 XCB_GRAB_MODE_ASYNC));
    const bool taken = error == nullptr;
    std::free(error);
    if (taken) xcb_ungrab_key(c_, code, screen_->root, XCB_MOD_MASK_CONTROL);
    sync();
    return taken;
  }
  void movePointer(QPoint to) {
    xcb_warp_pointer(c_, XCB_NONE, screen_->root, 0, 0, 0, 0, std::int16_t(to.x()), std::int16_t(to.y()));
    sync();
  }
  void pressControlC() {
    for (const auto& [type, keysym] : {std::pair{XCB_KEY_PRESS, controlKey}, {XCB_KEY_PRESS, letterC},
                                       {XCB_KEY_RELEASE, letterC}, {XCB_KEY_RELEASE, controlKey}})
      fakeKey(std::uint8_t(type), keysym);
    sync();
  }
};

struct HoverKeys : QuickHistory {
  QuickCapturePanel panel{store, settings};
  Neighbour neighbour;
};

TEST_F(HoverKeys, TheKeysAreHeldOnlyWhileThePointerRestsOnThePanel) {
  neighbour.movePointer(QPoint(5, 5));
  const CaptureDocument made = screenshot(QStringLiteral("Hovered"));
  panel.show(made, false, std::nullopt);
  ASSERT_TRUE(processEventsUntil([&] { return panel.window()->isVisible(); }));
  EXPECT_FALSE(panel.hoverKeysOn());
  EXPECT_TRUE(neighbour.canTakeControlC()) << "Ctrl+C belongs to whoever works elsewhere";

  ASSERT_TRUE(processEventsUntil([&] {
    neighbour.movePointer(panel.window()->geometry().center());
    return panel.hoverKeysOn();
  }));
  EXPECT_FALSE(neighbour.canTakeControlC()) << "over the panel the keys are ours";

  QGuiApplication::clipboard()->clear();
  neighbour.pressControlC();
  ASSERT_TRUE(processEventsUntil([] {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(QStringLiteral("image/png"));
  })) << "Ctrl+C over the card copies its capture";

  // The pointer leaves without a leave event reaching the panel: it finds out by itself.
  panel.pointer = [] { return QPoint(3, 3); };
  ASSERT_TRUE(processEventsUntil([&] { return !panel.hoverKeysOn(); }, std::chrono::seconds(2)));
  EXPECT_TRUE(neighbour.canTakeControlC());
}

// A window of text, as screenshots mostly are: its PNG comes out smaller from the compressor.
CaptureDocument textShot(CaptureStore& store) {
  QImage image(480, 320, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  for (int line = 0; line < 14; ++line)
    painter.drawText(12, 20 + line * 21, QStringLiteral("Line %1 of the window, with words that wrap").arg(line));
  painter.end();
  CaptureDocument made = documentOver(pngBytes(image), QSizeF(image.size()));
  made.title = QStringLiteral("Text");
  EXPECT_TRUE(writeNow(store, made));
  return made;
}

QByteArray clipboardPNG() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data ? data->data(QStringLiteral("image/png")) : QByteArray();
}

TEST_F(HoverKeys, EachCopyOfTheCardTellsWhatTheSmallerClipboardPictureSaved) {
  CompressionSettings::setCompressImages(settings, true);
  const CaptureDocument made = textShot(store);
  QFile stored(QString::fromStdString(store.imageURL(made.id).string()));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  const qint64 original = stored.size();
  panel.show(made, false, std::nullopt);
  ASSERT_TRUE(processEventsUntil([&] {
    neighbour.movePointer(panel.window()->geometry().center());
    return panel.hoverKeysOn();
  }));
  const auto note = [&] { return panel.list().items().front().saving; };
  for (int copy = 1; copy <= 3; ++copy) {
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    neighbour.pressControlC();
    ASSERT_TRUE(processEventsUntil([&] {
      const QByteArray png = clipboardPNG();
      return !png.isEmpty() && png.size() < original && note().has_value();
    })) << "copy " << copy;
    EXPECT_EQ(note(), ImageCompressor::savingText(clipboardPNG(), original)) << "copy " << copy;
  }
}

TEST_F(HoverKeys, ThePanelNeverTakesTheKeyboardWhenItShows) {
  const CaptureDocument made = screenshot(QStringLiteral("Quiet"));
  panel.show(made, false, std::nullopt);
  ASSERT_TRUE(processEventsUntil([&] { return panel.window()->isVisible(); }));
  EXPECT_TRUE(panel.window()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_NE(QGuiApplication::focusWindow(), panel.window()->windowHandle());
}

}  // namespace
}  // namespace pictavo
