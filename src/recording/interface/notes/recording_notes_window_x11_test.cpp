#include "recording/interface/notes/recording_notes_window.h"

#include "capture/session/keyboard_grab.h"
#include "foundation/settings/app_settings.h"
#include "platform/testing/event_loop.h"
#include "platform/testing/typing_x_client.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QWindow>

#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace pictavo {
namespace {

// The user, through XTest on a connection of its own.
class NotesUser : public testing::TypingXClient {
 public:
  void click(QPoint at) {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root, std::int16_t(at.x()),
                        std::int16_t(at.y()), 0);
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
  }
};

TEST(RecordingNotesWindowX11Test, ClickingThePanelOverTheSelectionLetsTheUserTypeAndEscapeGivesTheKeyboardBack) {
  QTemporaryDir folder;
  UserDefaults defaults(std::filesystem::path(folder.path().toStdString()) / "settings.json");
  NotificationCenter center;
  AppSettings settings(defaults, center);
  // The source selection: an unmanaged window over the screen holding the keyboard.
  QWidget selection(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
  selection.setGeometry(QGuiApplication::primaryScreen()->geometry());
  selection.show();
  ASSERT_TRUE(processEventsUntil([&] { return selection.windowHandle()->isExposed(); }));
  KeyboardGrab grab;
  grab.acquire(std::uint32_t(selection.winId()));
  ASSERT_TRUE(processEventsUntil([&] { return grab.isHeld(); }));

  RecordingNotesWindow panel(settings);
  int doneTyping = 0;
  panel.onDoneTyping = [&] { ++doneTyping; };
  panel.orderFront(1001);
  ASSERT_TRUE(processEventsUntil([&] { return panel.isVisible() && panel.windowHandle()->isExposed(); }));
  EXPECT_FALSE(panel.isKey()) << "showing the panel takes no keyboard";

  NotesUser user;
  user.click(panel.textView()->mapToGlobal(panel.textView()->rect().center()));
  ASSERT_TRUE(processEventsUntil([&] {
    grab.beat();
    return panel.isKey() && panel.textView()->hasFocus();
  }));
  user.tap('h');
  user.tap('i');
  ASSERT_TRUE(processEventsUntil([&] {
    grab.beat();
    return panel.textView()->toPlainText() == QStringLiteral("hi");
  }));
  EXPECT_TRUE(grab.isHeld());
  user.tap(0xff1b);  // Escape
  ASSERT_TRUE(processEventsUntil([&] { return doneTyping == 1; }));
  EXPECT_FALSE(panel.textView()->hasFocus());
  grab.release();
}

}  // namespace
}  // namespace pictavo
