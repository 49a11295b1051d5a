// New windows under a window manager: each fully on the screen, frame included.
#include "app/app_windows.h"
#include "app/recent_strip_popup.h"

#include "platform/testing/event_loop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace pictavo {
namespace {

TEST(WindowPlacementWmTest, NewEditorSizedWindowsOpenFullyOnTheScreen) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect room = screen->availableGeometry();
  std::vector<std::unique_ptr<QWidget>> windows;
  for (int i = 0; i < 3; ++i) {
    auto window = std::make_unique<QWidget>(nullptr, Qt::Window);
    window->setWindowTitle(QStringLiteral("Editor %1").arg(i));
    // An image editor's size, and one taller than the screen.
    window->resize(1200, i == 2 ? room.height() + 200 : 780);
    WorkWindowController(window.get()).showWindow();
    QWidget* shown = window.get();
    // Framed by the window manager.
    ASSERT_TRUE(processEventsUntil([shown] { return shown->frameGeometry() != shown->geometry(); }));
    processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(room.contains(shown->frameGeometry())) << i << ": " << shown->frameGeometry().x() << ','
                                                      << shown->frameGeometry().y() << ' '
                                                      << shown->frameGeometry().width() << 'x'
                                                      << shown->frameGeometry().height();
    windows.push_back(std::move(window));
  }
}

// Opened from the tray at the screen's right edge, where the tray usually is.
TEST(WindowPlacementWmTest, RecentCapturesOpenFullyOnTheScreenAtItsEdge) {
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  for (const QPoint anchor : {QPoint(room.right() - 1, room.top() + 2), QPoint(room.right() - 1, room.bottom() - 1)}) {
    QPointer<RecentStripPopup> popup = RecentStripPopup::open(anchor);
    ASSERT_TRUE(popup);
    ASSERT_TRUE(processEventsUntil([&] { return popup->frameGeometry() != popup->geometry(); }));
    EXPECT_TRUE(processEventsUntil([&] { return room.contains(popup->frameGeometry()); }))
        << popup->frameGeometry().x() << ',' << popup->frameGeometry().y() << ' ' << popup->frameGeometry().width()
        << 'x' << popup->frameGeometry().height() << " in " << room.width() << 'x' << room.height();
    popup->close();
  }
}

}  // namespace
}  // namespace pictavo
