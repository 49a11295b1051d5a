#include "settings/shortcut_recorder_button.h"

#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "mainui/test_input.h"
#include "platform/testing/event_loop.h"
#include "platform/x11/key_table.h"
#include "settings/fake_hot_keys.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace pictavo {
namespace {

constexpr std::uint32_t zKey = 6;  // the ANSI "Z"

KeyCombo combo(int qtKey, Qt::KeyboardModifiers modifiers) {
  return {*KeyTable::keyCode(qtKey), KeyTable::modifierBits(modifiers)};
}

QString toastText(const char* part) {
  HUDPanel* panel = Toast::panel();
  if (!panel || !panel->isVisible()) return {};
  auto* label = panel->findChild<QLabel*>(QString::fromLatin1(part));
  return label ? label->text() : QString();
}

class ShortcutRecorderButtonTest : public ::testing::Test {
 public:
  // A test may have moved the button out of its window (or deleted it).
  ~ShortcutRecorderButtonTest() override { delete button; }

  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    button = new ShortcutRecorderButton(AppAction::captureArea, hotKeys);
    button->onChange = [this] { ++changes; };
    other = new QLineEdit;
    layout->addWidget(button);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    processEventsUntil([this] { return window.isActiveWindow(); });
    Toast::hide();
  }

  void record(int key, Qt::KeyboardModifiers modifiers = {}) {
    button->startRecording();
    ASSERT_TRUE(button->isRecording());
    testing::sendKey(button, key, modifiers);
  }

  FakeHotKeys hotKeys;
  QWidget window;
  QPointer<ShortcutRecorderButton> button;
  QLineEdit* other = nullptr;
  int changes = 0;
};

TEST_F(ShortcutRecorderButtonTest, ACombinationAnotherActionHeldMovesHereWithAToast) {
  const KeyCombo altShiftZ{zKey, KeyCombo::option | KeyCombo::shift};
  hotKeys.shortcuts[AppAction::captureWindow] = altShiftZ;
  record(Qt::Key_Z, Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(hotKeys.shortcut(AppAction::captureArea), altShiftZ);
  EXPECT_EQ(hotKeys.shortcut(AppAction::captureWindow), std::nullopt);
  EXPECT_EQ(button->shownText(), QStringLiteral("Alt+Shift+Z"));
  EXPECT_EQ(toastText("toast.title"), QStringLiteral("Moved from Capture Window"));
  EXPECT_EQ(toastText("toast.detail"), QStringLiteral("Alt+Shift+Z"));
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(button->isRecording());
  EXPECT_EQ(hotKeys.resumes, hotKeys.suspends);
}

TEST_F(ShortcutRecorderButtonTest, EachKeyEndsOrContinuesRecordingAsTheUserMeansIt) {
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool stillRecording;
    std::optional<KeyCombo> stored;  // what the action holds afterwards
    int changes;
  };
  const KeyCombo before{zKey, KeyCombo::command};
  const Case cases[] = {
      {"Backspace removes", Qt::Key_Backspace, {}, false, std::nullopt, 1},
      {"Delete removes", Qt::Key_Delete, {}, false, std::nullopt, 1},
      {"Escape cancels", Qt::Key_Escape, {}, false, before, 0},
      {"Shift alone is refused", Qt::Key_A, Qt::ShiftModifier, true, before, 0},
      {"a modifier on its own waits", Qt::Key_Alt, Qt::AltModifier, true, before, 0},
      {"F5 alone is a shortcut", Qt::Key_F5, {}, false, combo(Qt::Key_F5, {}), 1},
      {"Ctrl+Backspace is a shortcut", Qt::Key_Backspace, Qt::ControlModifier,
       false, combo(Qt::Key_Backspace, Qt::ControlModifier), 1},
      {"Alt+Escape is a shortcut", Qt::Key_Escape, Qt::AltModifier, false, combo(Qt::Key_Escape, Qt::AltModifier), 1},
      {"the same keys again", Qt::Key_Z, Qt::ControlModifier, false, before, 1},
  };
  for (const Case& c : cases) {
    hotKeys.shortcuts[AppAction::captureArea] = before;
    changes = 0;
    button->stopRecording();
    Toast::hide();
    record(c.key, c.modifiers);
    EXPECT_EQ(button->isRecording(), c.stillRecording) << c.name;
    EXPECT_EQ(hotKeys.shortcut(AppAction::captureArea), c.stored) << c.name;
    EXPECT_EQ(changes, c.changes) << c.name;
    if (c.stillRecording && c.key == Qt::Key_A) {
      EXPECT_EQ(button->shownText(), QStringLiteral("Add Ctrl, Alt or Super")) << c.name;
    }
    EXPECT_TRUE(toastText("toast.title").isEmpty()) << c.name;
  }
}

TEST_F(ShortcutRecorderButtonTest, CtrlQIsRecordedInsteadOfQuitting) {
  int quits = 0;
  auto* quit = new QAction(&window);
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  QObject::connect(quit, &QAction::triggered, [&] { ++quits; });
  window.addAction(quit);
  button->startRecording();
  QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier);
  override.ignore();
  QCoreApplication::sendEvent(button, &override);
  EXPECT_TRUE(override.isAccepted());
  testing::sendKey(button, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(hotKeys.shortcut(AppAction::captureArea), combo(Qt::Key_Q, Qt::ControlModifier));
  EXPECT_EQ(quits, 0);
}

TEST_F(ShortcutRecorderButtonTest, EveryWayOutOfRecordingTakesTheShortcutsBack) {
  struct Case {
    const char* name;
    std::function<void(ShortcutRecorderButtonTest&)> leave;
  };
  const Case cases[] = {
      {"a second click", [](auto& t) { t.button->click(); }},
      {"another control takes the focus", [](auto& t) { t.other->setFocus(Qt::MouseFocusReason); }},
      {"the window hides", [](auto& t) { t.window.hide(); }},
      {"the window closes", [](auto& t) { t.window.close(); }},
      {"the button moves out of its window", [](auto& t) { t.button->setParent(nullptr); }},
  };
  for (const Case& c : cases) {
    window.show();
    if (button->parentWidget() != &window) {
      button->setParent(&window);
      window.layout()->addWidget(button);
    }
    button->show();
    button->startRecording();
    ASSERT_TRUE(button->isRecording()) << c.name;
    c.leave(*this);
    EXPECT_FALSE(button->isRecording()) << c.name;
    EXPECT_EQ(hotKeys.resumes, hotKeys.suspends) << c.name;
  }
  EXPECT_EQ(changes, 0);
}

TEST_F(ShortcutRecorderButtonTest, DestroyedWhileRecordingItTakesTheShortcutsBack) {
  button->startRecording();
  delete button;
  EXPECT_EQ(hotKeys.resumes, 1);
  EXPECT_EQ(hotKeys.suspends, 1);
}

TEST_F(ShortcutRecorderButtonTest, AnUnboundButtonReadsNotSetAndKeepsItsMinimumWidth) {
  hotKeys.shortcuts[AppAction::captureArea] = std::nullopt;
  EXPECT_EQ(button->shownText(), QStringLiteral("Not Set"));
  EXPECT_EQ(button->sizeHint(), QSize(86, 28));
  EXPECT_EQ(button->objectName(), QStringLiteral("settings.shortcut.captureArea"));
  EXPECT_EQ(button->accessibleName(), QStringLiteral("Capture Area shortcut"));
  hotKeys.shortcuts[AppAction::captureArea] = KeyCombo{zKey, KeyCombo::command};
  hotKeys.unavailableActions = {AppAction::captureArea};
  EXPECT_TRUE(button->isUnavailable());
}

TEST_F(ShortcutRecorderButtonTest, StartingOutsideAShownWindowDoesNothing) {
  ShortcutRecorderButton loose(AppAction::captureWindow, hotKeys);
  loose.startRecording();
  EXPECT_FALSE(loose.isRecording());
  EXPECT_EQ(hotKeys.suspends, 0);
}

}  // namespace
}  // namespace pictavo
