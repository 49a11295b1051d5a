#include "recording/interface/pill/recording_countdown_view.h"

#include "capture/session/keyboard_grab.h"
#include "foundation/theme/theme_color.h"
#include "platform/testing/event_loop.h"
#include "recording/interface/pill/recording_hud_card.h"

#include <QAccessible>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <memory>

namespace pictavo {
namespace {

struct CountdownFixture : ::testing::Test {
  int grabs = 0;
  int ungrabs = 0;
  KeyboardGrab keyboard{KeyboardGrab::Backend{[this](std::uint32_t) { return ++grabs > 0; }, [this] { ++ungrabs; }}};
  int starts = 0;
  int cancels = 0;

  std::unique_ptr<RecordingCountdownView> make(int seconds = 3) {
    auto view = std::make_unique<RecordingCountdownView>(seconds, nullptr, &keyboard);
    view->onStartNow = [this] { ++starts; };
    view->onCancel = [this] { ++cancels; };
    return view;
  }
  static void press(QWidget* view, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(view, &event);
  }
};

TEST_F(CountdownFixture, StartKeysStartEscapeCancelsOtherKeysPassOn) {
  struct Row {
    int key;
    Qt::KeyboardModifiers modifiers;
    int starts, cancels;
  } rows[] = {
      {Qt::Key_Return, Qt::NoModifier, 1, 0},
      {Qt::Key_Space, Qt::NoModifier, 1, 0},
      {Qt::Key_Enter, Qt::KeypadModifier, 1, 0},
      {Qt::Key_Escape, Qt::NoModifier, 0, 1},
      {Qt::Key_A, Qt::NoModifier, 0, 0},
  };
  for (const Row& row : rows) {
    starts = cancels = 0;
    auto view = make();
    QKeyEvent event(QEvent::KeyPress, row.key, row.modifiers);
    QCoreApplication::sendEvent(view.get(), &event);
    EXPECT_EQ(starts, row.starts) << row.key;
    EXPECT_EQ(cancels, row.cancels) << row.key;
    EXPECT_EQ(event.isAccepted(), row.starts + row.cancels > 0) << row.key;
  }
}

// The owner clears the answers as it closes the view from inside one of them.
TEST_F(CountdownFixture, AnAnswerThatClosesTheCountdownRunsToItsEnd) {
  for (const int key : {Qt::Key_Space, Qt::Key_Escape}) {
    auto view = make();
    auto reached = std::make_shared<int>(0);
    const auto closing = [&view, reached] {
      view->onStartNow = nullptr;
      view->onCancel = nullptr;
      ++*reached;  // read from the answer's own captures after they were cleared
    };
    view->onStartNow = closing;
    view->onCancel = closing;
    press(view.get(), key);
    EXPECT_EQ(*reached, 1) << key;
  }
}

TEST_F(CountdownFixture, HoldsTheKeyboardWhileShownAndLetsGoOnEveryWayOut) {
  using Exit = std::function<void(std::unique_ptr<RecordingCountdownView>&)>;
  const std::pair<const char*, Exit> exits[] = {
      {"space", [](auto& view) { press(view.get(), Qt::Key_Space); }},
      {"escape", [](auto& view) { press(view.get(), Qt::Key_Escape); }},
      {"hidden", [](auto& view) { view->hide(); }},
      {"destroyed", [](auto& view) { view.reset(); }},
  };
  for (const auto& [name, exit] : exits) {
    grabs = ungrabs = 0;
    auto view = make();
    EXPECT_EQ(grabs, 0) << name;
    view->show();
    EXPECT_EQ(grabs, 1) << name;
    EXPECT_TRUE(keyboard.isHeld()) << name;
    exit(view);
    EXPECT_FALSE(keyboard.isHeld()) << name;
    EXPECT_EQ(ungrabs, 1) << name;
    view.reset();
    EXPECT_EQ(ungrabs, 1) << name << ": released once";
  }
}

TEST_F(CountdownFixture, TheCallbackMayDeleteTheView) {
  auto view = make();
  view->show();
  RecordingCountdownView* raw = view.release();
  raw->onStartNow = [&] {
    ++starts;
    delete raw;
  };
  press(raw, Qt::Key_Return);
  EXPECT_EQ(starts, 1);
  EXPECT_FALSE(keyboard.isHeld());
}

TEST_F(CountdownFixture, ANewNumberChangesTextAndSpokenLabelTheSameOneNothing) {
  auto view = make(3);
  EXPECT_EQ(view->numberText(), QStringLiteral("3"));
  EXPECT_EQ(view->accessibleName(), QStringLiteral("Recording starts in 3 s"));
  view->setSeconds(2);
  EXPECT_EQ(view->numberText(), QStringLiteral("2"));
  EXPECT_EQ(view->accessibleName(), QStringLiteral("Recording starts in 2 s"));
  view->setAccessibleName(QStringLiteral("marker"));
  view->setSeconds(2);
  EXPECT_EQ(view->accessibleName(), QStringLiteral("marker"));
}

TEST_F(CountdownFixture, TheRingDrainsEachSecondUnlessMotionIsReduced) {
  for (bool reduced : {false, true}) {
    const SystemAppearance saved = SystemAppearance::current();
    SystemAppearance changed = saved;
    changed.reduceMotion = reduced;
    SystemAppearance::setCurrent(changed);
    auto view = make(3);
    view->show();
    view->animateIn();
    view->setSeconds(2);
    const bool drained = processEventsUntil([&] { return view->ringStrokeEnd() < 0.9; }, std::chrono::milliseconds(600));
    EXPECT_EQ(drained, !reduced) << "reduced motion keeps the ring full and still";
    SystemAppearance::setCurrent(saved);
  }
}

TEST_F(CountdownFixture, IsAtLeast220WideWithBothCardsCentred) {
  auto view = make(5);
  EXPECT_GE(view->width(), 220);
  EXPECT_EQ(view->height(), RecordingCountdownView::viewHeight);
  const QRect card = view->card()->geometry();
  const QRect hint = view->hintCard()->geometry();
  EXPECT_EQ(card.size(), QSize(148, 148));
  EXPECT_LE(std::abs(card.center().x() - view->width() / 2), 1);
  EXPECT_LE(std::abs(hint.center().x() - view->width() / 2), 1);
  EXPECT_LT(card.bottom(), hint.top()) << "the hint sits under the number";
  EXPECT_EQ(view->hintText(), QStringLiteral("Esc to cancel · Space to start now"));
}

}  // namespace
}  // namespace pictavo
