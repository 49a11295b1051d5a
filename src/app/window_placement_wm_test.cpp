// New work windows under a window manager: each fully on the screen under the pointer, frame included.
#include "app/app_windows.h"

#include "platform/testing/event_loop.h"

#include <QGuiApplication>
#include <QScreen>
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

}  // namespace
}  // namespace pictavo
