// A pin among other clients' windows on a desktop with a window manager, driven as a user would (XTest).
#include "app/accessible_elements.h"
#include "capture/overlay/style/overlay_surface_effect.h"
#include "pins/pin_accessory_panel.h"
#include "pins/pin_content_view.h"
#include "pins/pin_manager.h"
#include "pins/pin_panel.h"
#include "pins/pin_window_controller.h"
#include "pins/screen_color_picker.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/other_x_client.h"
#include "platform/testing/private_session_bus.h"
#include "platform/x11/compositing_manager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

void xdotool(const QStringList& arguments) { ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0); }

void clickAt(QPoint spot, int repeat = 1) {
  xdotool({"mousemove", QString::number(spot.x()), QString::number(spot.y()), "click", "--repeat",
           QString::number(repeat), "--delay", "60", "1"});
}

void settle(int milliseconds = 250) { processEventsUntil([] { return false; }, std::chrono::milliseconds(milliseconds)); }

QColor screenColorAt(QPoint spot) {
  return QGuiApplication::primaryScreen()->grabWindow(0, spot.x(), spot.y(), 1, 1).toImage().pixelColor(0, 0);
}

QString xprop(const PinWindowController& pin, const QStringList& properties) {
  QProcess process;
  process.start(QStringLiteral("xprop"), QStringList{"-id", QString::number(pin.window()->winId())} + properties);
  process.waitForFinished();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// Another application's window that counts the clicks it receives.
class ClickCountingWindow : public testing::OtherXClient {
 public:
  explicit ClickCountingWindow(QRect rect) {
    window_ = plainWindow(rect, 0x1E9E4A, false);
    const uint32_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_EXPOSURE;
    xcb_change_window_attributes(c_, window_, XCB_CW_EVENT_MASK, &events);
    map(window_);
    // The window manager places new windows as it likes; put this one back where the test wants it.
    const uint32_t position[] = {uint32_t(rect.x()), uint32_t(rect.y())};
    xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
    sync();
    processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
  }
  int clicks() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS) ++clicks_;
      std::free(event);
    }
    return clicks_;
  }

 private:
  xcb_window_t window_ = 0;
  int clicks_ = 0;
};

QImage redPicture() {
  QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(0xD0, 0x20, 0x20));
  return image;
}

class PinsWindowManagerTest : public ::testing::Test {
 protected:
  void TearDown() override { PinManager::shared().closeAll(); }

  PinWindowController* pinOver(ClickCountingWindow&) {
    PinWindowController* pin = PinManager::shared().pin(redPicture(), QSizeF(200, 120), {}, QRectF(300, 300, 200, 120));
    EXPECT_TRUE(processEventsUntil([&] { return pin->window()->windowHandle()->isExposed(); }));
    settle();
    return pin;
  }
};

TEST_F(PinsWindowManagerTest, APinStaysAboveAnotherClientUntilLockedThenClicksPassThroughAndUnlockWorks) {
  ClickCountingWindow other(QRect(200, 200, 600, 400));
  PinWindowController* pin = pinOver(other);
  const QPoint inside = pin->window()->frameGeometry().center();

  // Clicking the other window raises it, yet the pin stays above it.
  clickAt(QPoint(750, 550));
  settle();
  ASSERT_GE(other.clicks(), 1);
  EXPECT_EQ(screenColorAt(inside), QColor(0xD0, 0x20, 0x20));

  const QString state = xprop(*pin, {"_NET_WM_STATE", "_NET_WM_DESKTOP"});
  EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_ABOVE"))) << state.toStdString();
  EXPECT_TRUE(state.contains(QStringLiteral("4294967295"))) << state.toStdString();
  // Off: the pin stays on the desktop shown now; on again: every desktop.
  pin->toggleShowsOnAllDesktops();
  ASSERT_TRUE(processEventsUntil([&] { return xprop(*pin, {"_NET_WM_DESKTOP"}).trimmed().endsWith(" = 0"); },
                                 std::chrono::seconds(3)))
      << xprop(*pin, {"_NET_WM_DESKTOP"}).toStdString();
  pin->toggleShowsOnAllDesktops();
  ASSERT_TRUE(processEventsUntil([&] { return xprop(*pin, {"_NET_WM_DESKTOP"}).contains("4294967295"); },
                                 std::chrono::seconds(3)));

  // Ctrl+L on the pin locks it; a click at its place then reaches the other client.
  clickAt(inside);
  ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::focusWindow() == pin->window()->windowHandle(); },
                                 std::chrono::seconds(3)));
  xdotool({"key", "ctrl+l"});
  ASSERT_TRUE(processEventsUntil([&] { return pin->isLocked(); }, std::chrono::seconds(3)));
  settle();
  const int before = other.clicks();
  clickAt(inside);
  settle();
  EXPECT_EQ(other.clicks(), before + 1);
  ASSERT_TRUE(pin->lockHintPanel() && pin->lockHintPanel()->isVisible());

  auto* unlock = pin->lockHintPanel()->findChild<QAbstractButton*>(QStringLiteral("pin.unlock"));
  ASSERT_NE(unlock, nullptr);
  clickAt(unlock->mapToGlobal(unlock->rect().center()));
  ASSERT_TRUE(processEventsUntil([&] { return !pin->isLocked(); }, std::chrono::seconds(3)));
}

TEST_F(PinsWindowManagerTest, DragMovesScrollZoomsOpacityShowsAndADoubleClickCloses) {
  ClickCountingWindow other(QRect(200, 200, 600, 400));
  PinWindowController* pin = pinOver(other);
  const QPoint start = pin->window()->pos();
  const QPoint grip = pin->window()->frameGeometry().center();

  xdotool({"mousemove", QString::number(grip.x()), QString::number(grip.y()), "mousedown", "1"});
  for (int step = 1; step <= 10; ++step) {
    xdotool({"mousemove", QString::number(grip.x() + 12 * step), QString::number(grip.y() + 5 * step)});
    settle(20);
  }
  xdotool({"mouseup", "1"});
  ASSERT_TRUE(processEventsUntil([&] { return pin->window()->pos() == start + QPoint(120, 50); }, std::chrono::seconds(3)))
      << pin->window()->pos().x() << "," << pin->window()->pos().y();

  const QPoint moved = pin->window()->frameGeometry().center();
  xdotool({"mousemove", QString::number(moved.x()), QString::number(moved.y()), "click", "4"});
  ASSERT_TRUE(processEventsUntil([&] { return pin->zoomScale() > 1; }, std::chrono::seconds(3)));
  EXPECT_DOUBLE_EQ(pin->zoomScale(), 1.06);
  EXPECT_EQ(pin->window()->size(), QSize(212, 127));

  pin->setOpacity(0.6);
  settle();
  const QString opacity = xprop(*pin, {"_NET_WM_WINDOW_OPACITY"});
  EXPECT_TRUE(opacity.contains(QStringLiteral("= ")) && !opacity.contains(QStringLiteral("not found"))) << opacity.toStdString();

  const auto id = std::uint32_t(pin->window()->winId());
  ASSERT_TRUE(PinManager::shared().windowNumbers().contains(id));
  clickAt(pin->window()->frameGeometry().center(), 2);
  ASSERT_TRUE(processEventsUntil([] { return PinManager::shared().controllers().empty(); }, std::chrono::seconds(3)));
  EXPECT_FALSE(PinManager::shared().windowNumbers().contains(id));
}

TEST_F(PinsWindowManagerTest, CopyImagePutsThePinsPixelsOnTheClipboardForOtherPrograms) {
  ClickCountingWindow other(QRect(200, 200, 600, 400));
  QImage picture(64, 48, QImage::Format_ARGB32);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) picture.setPixelColor(x, y, QColor(x * 4, y * 5, 128));
  PinWindowController* pin = PinManager::shared().pin(picture, QSizeF(64, 48), {}, QRectF(300, 300, 64, 48));
  pin->copyImage();
  settle();
  QProcess xclip;
  xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-o"});
  // The clipboard owner is this process: keep its event loop running while xclip asks.
  ASSERT_TRUE(processEventsUntil([&] { return xclip.state() == QProcess::NotRunning; }, std::chrono::seconds(5)));
  const QImage pasted = QImage::fromData(xclip.readAllStandardOutput(), "PNG");
  ASSERT_FALSE(pasted.isNull());
  EXPECT_EQ(pasted.convertToFormat(QImage::Format_ARGB32), picture);
}

TEST_F(PinsWindowManagerTest, TheSamplerOverAnotherClientsWindowPicksItsColour) {
  ClickCountingWindow other(QRect(200, 200, 600, 400));
  settle();
  std::optional<std::optional<QColor>> picked;
  ScreenColorPicker::pick([&](std::optional<QColor> color) { picked = color; });
  // The frozen screens show once their pictures are in; a click before that reaches the other client.
  ASSERT_TRUE(processEventsUntil([] { return QWidget::mouseGrabber() != nullptr; }, std::chrono::seconds(60)));
  settle();
  clickAt(QPoint(400, 400));
  ASSERT_TRUE(processEventsUntil([&] { return picked.has_value(); }, std::chrono::seconds(30)));
  ASSERT_TRUE(*picked);
  EXPECT_EQ(**picked, QColor(0x1E, 0x9E, 0x4A));
  // The grabs are gone: the other client hears clicks again.
  const int before = other.clicks();
  clickAt(QPoint(400, 400));
  settle();
  EXPECT_EQ(other.clicks(), before + 1);
}

TEST_F(PinsWindowManagerTest, APinAppearsGrowingAndCtrlWShrinksItAway) {
  ClickCountingWindow other(QRect(200, 200, 600, 400));
  PinWindowController* pin = PinManager::shared().pin(redPicture(), QSizeF(200, 120), {}, QRectF(300, 300, 200, 120));
  const QPointer<PinContentView> view = pin->pinView();
  const OverlaySurfaceEffect* effect = OverlaySurfaceEffect::find(view);
  ASSERT_NE(effect, nullptr);
  EXPECT_LT(effect->scale(), 1);
  ASSERT_TRUE(processEventsUntil([&] { return pin->window()->windowHandle()->isExposed() && effect->scale() == 1; }));

  clickAt(pin->window()->frameGeometry().center());
  ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::focusWindow() == pin->window()->windowHandle(); },
                                 std::chrono::seconds(3)));
  xdotool({"key", "ctrl+w"});
  double smallest = 1;
  ASSERT_TRUE(processEventsUntil([&] {
    if (view) smallest = std::min(smallest, OverlaySurfaceEffect::find(view)->scale());
    return PinManager::shared().controllers().empty();
  }, std::chrono::seconds(5)));
  EXPECT_LT(smallest, 1);
  EXPECT_GE(smallest, 0.96);
}

// The window manager's close (its title bar's ×, sway's kill) asks the window, as it would any other: the pin
// closes with its toolbar and no longer counts.
TEST_F(PinsWindowManagerTest, AWindowManagersCloseClosesThePinAndItsToolbar) {
  ClickCountingWindow other(QRect(200, 200, 600, 400));
  PinWindowController* pin = pinOver(other);
  const QPoint inside = pin->window()->frameGeometry().center();
  xdotool({"mousemove", QString::number(inside.x()), QString::number(inside.y())});
  ASSERT_TRUE(processEventsUntil([&] { return pin->toolbarPanel() && pin->toolbarPanel()->isVisible(); },
                                 std::chrono::seconds(3)));
  const QPointer<QWidget> toolbar = pin->toolbarPanel();

  xcb_connection_t* c = other.connection();
  xcb_client_message_event_t close{};
  close.response_type = XCB_CLIENT_MESSAGE;
  close.format = 32;
  close.window = xcb_window_t(pin->window()->winId());
  close.type = other.atom("WM_PROTOCOLS");
  close.data.data32[0] = other.atom("WM_DELETE_WINDOW");
  close.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c, 0, close.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close));
  other.sync();

  ASSERT_TRUE(processEventsUntil([] { return PinManager::shared().controllers().empty(); }, std::chrono::seconds(3)));
  EXPECT_TRUE(processEventsUntil([&] { return !toolbar || !toolbar->isVisible(); }, std::chrono::seconds(3)));
}

// Without a compositing manager the toolbar cannot be see-through: what lies beneath shows outside its rounded
// corners, not black.
TEST_F(PinsWindowManagerTest, TheToolbarsCornersShowTheWindowBeneathOnAPlainDesktop) {
  const QRect beneath(60, 200, 700, 400);
  ClickCountingWindow other(beneath);
  ASSERT_FALSE(x11::compositingManagerRuns().value_or(true)) << "the test display runs a compositing manager";
  PinWindowController* pin = pinOver(other);
  const QPoint inside = pin->window()->frameGeometry().center();
  xdotool({"mousemove", QString::number(inside.x()), QString::number(inside.y())});
  ASSERT_TRUE(processEventsUntil([&] { return pin->toolbarPanel() && pin->toolbarPanel()->isVisible(); },
                                 std::chrono::seconds(3)));
  QWidget* toolbar = pin->toolbarPanel();
  const auto id = xcb_window_t(toolbar->winId());
  ASSERT_TRUE(processEventsUntil([&] { return other.viewable(id); }, std::chrono::seconds(10)));
  const std::optional<QPoint> origin = other.rootOrigin(id);
  ASSERT_TRUE(origin);
  ASSERT_TRUE(beneath.contains(QRect(*origin, toolbar->size())))
      << "the toolbar is not over the other window";
  const auto shown = [&](QPoint local) { return other.screenPixel(*origin + local).value_or(0); };
  constexpr QRgb green = 0x1E9E4A;
  ASSERT_TRUE(processEventsUntil([&] { return shown(toolbar->rect().center()) != green; }, std::chrono::seconds(10)))
      << "the toolbar is not drawn";
  const QRect corners(QPoint(1, 1), toolbar->size() - QSize(3, 3));
  for (const QPoint corner : {corners.topLeft(), corners.topRight(), corners.bottomLeft(), corners.bottomRight()})
    EXPECT_EQ(shown(corner), green) << corner.x() << "," << corner.y() << " shows " << std::hex << shown(corner);
}

constexpr const char* screenReaderChildMarker = "PICTAVO_PIN_SCREEN_READER_MARKER";

// Run only as the child of the test below, in a process whose accessibility bridge is on: one pin, kept until
// something closes it.
TEST_F(PinsWindowManagerTest, ChildPinForTheScreenReader) {
  const char* marker = std::getenv(screenReaderChildMarker);
  if (!marker) GTEST_SKIP() << "runs only as the child of the screen reader test";
  PinWindowController* pin = PinManager::shared().pin(redPicture(), QSizeF(200, 120), {}, QRectF(300, 300, 200, 120));
  ASSERT_TRUE(processEventsUntil([&] { return pin->window()->windowHandle()->isExposed(); }));
  std::ofstream(marker) << "shown";
  ASSERT_TRUE(processEventsUntil([] { return PinManager::shared().controllers().empty(); }, std::chrono::seconds(120)));
}

// A screen reader finds the pin's picture by its name and saves, zooms and closes it through its actions, over
// the accessibility bus of a session of the test's own.
TEST_F(PinsWindowManagerTest, AScreenReaderZoomsInAndClosesThePin) {
  if (std::getenv(screenReaderChildMarker)) GTEST_SKIP();
  testing::PrivateSessionBus bus;
  const QString address = bus.start();
  ASSERT_FALSE(address.isEmpty()) << "no session bus";
  qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());

  QTemporaryDir scratch;
  const QString marker = scratch.filePath(QStringLiteral("shown"));
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(screenReaderChildMarker), marker);
  environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
  environment.insert(QStringLiteral("PICTAVO_TEST_DISPLAY"), QStringLiteral("wm"));
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=PinsWindowManagerTest.ChildPinForTheScreenReader")});
  ASSERT_TRUE(child.waitForStarted());
  const auto output = [&] { return child.readAll().toStdString(); };
  ASSERT_TRUE(processEventsUntil([&] { return QFileInfo::exists(marker); }, std::chrono::seconds(60))) << output();

  testsupport::AccessibilityBus screenReader;
  std::optional<testsupport::AccessibleElement> picture;
  ASSERT_TRUE(processEventsUntil([&] {
    picture = screenReader.find(QCoreApplication::applicationName(), [](const testsupport::AccessibleElement& element) {
      return element.name == QStringLiteral("Pinned screenshot");
    });
    return picture.has_value();
  }, std::chrono::seconds(60))) << output();
  EXPECT_EQ(picture->extents.size(), QSize(200, 120));

  // A clipboard pin asks where to save: the screen reader is answered while the panel is open.
  ASSERT_TRUE(screenReader.doAction(*picture, QStringLiteral("Save As…"))) << "answered before the panel closed";
  ASSERT_TRUE(processEventsUntil([&] {
    return screenReader.find(QCoreApplication::applicationName(), [](const testsupport::AccessibleElement& element) {
      return element.name == QStringLiteral("Save As…");
    }).has_value();
  }, std::chrono::seconds(60))) << output();

  ASSERT_TRUE(screenReader.doAction(*picture, QStringLiteral("Zoom In")));
  ASSERT_TRUE(processEventsUntil([&] {
    const auto read = screenReader.reread(*picture);
    return read && read->extents.size() == QSize(250, 150);
  }, std::chrono::seconds(10))) << output();

  ASSERT_TRUE(screenReader.doAction(*picture, QStringLiteral("Close Pin")));
  ASSERT_TRUE(child.waitForFinished(60'000)) << output();
  EXPECT_EQ(child.exitCode(), 0) << output();
}

// A menu or a window manager's move holds the keyboard: Escape would never reach the frozen screens, so the
// picker asks again once and then ends with a beep, reporting no colour, rather than leave them standing.
TEST_F(PinsWindowManagerTest, TheSamplerEndsWithoutAColourWhenItCannotHaveTheKeyboard) {
  testing::OtherXClient menu;
  menu.holdKeyboard();
  ASSERT_FALSE(testing::OtherXClient().canGrabKeyboard());
  std::optional<std::optional<QColor>> picked;
  ScreenColorPicker::pick([&](std::optional<QColor> color) { picked = color; });
  ASSERT_TRUE(processEventsUntil([&] { return picked.has_value(); }, std::chrono::seconds(60)));
  EXPECT_FALSE(*picked);
  EXPECT_FALSE(ScreenColorPicker::isActive());
  menu.letGoOfKeyboard();
  // Nothing of the picker is left holding the pointer or on screen.
  ASSERT_TRUE(processEventsUntil([] { return !QWidget::mouseGrabber() && !QWidget::keyboardGrabber(); }));
  for (QWidget* top : QApplication::topLevelWidgets())
    EXPECT_FALSE(top->objectName() == QStringLiteral("colorSampler.window") && top->isVisible());
}

}  // namespace
}  // namespace pictavo
