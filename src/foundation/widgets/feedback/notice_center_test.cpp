#include "foundation/widgets/feedback/notice_center.h"

#include "foundation/widgets/accessibility/announcement.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "platform/testing/event_loop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

class NoticeCenterTest : public ::testing::Test {
 protected:
  void SetUp() override { MainTimers::setShared(&timers); }
  void TearDown() override { MainTimers::setShared(nullptr); }

  static Notice notice(const QString& title, std::optional<QString> key = std::nullopt, bool withAction = false,
                       std::optional<double> autoDismiss = std::nullopt) {
    Notice n;
    n.title = title;
    n.message = "Message";
    n.key = key;
    if (withAction) n.actions.push_back({"OK", true, nullptr});
    n.autoDismiss = autoDismiss;
    return n;
  }
  QStringList titles() const {
    QStringList out;
    for (const auto& card : center.cards()) out << card.panel->windowTitle();
    return out;
  }
  static QList<OBButton*> actionButtons(HUDPanel* panel) { return panel->findChildren<OBButton*>(); }

  ManualMainTimers timers;
  NoticeCenter center;
};

TEST_F(NoticeCenterTest, ANoticeWithTheSameKeyReplacesTheOldCardInTheNewestPlace) {
  center.show(notice("A", "disk.full"));
  center.show(notice("B"));
  HUDPanel* old = center.cards().front().panel;
  center.show(notice("C", "disk.full"));
  EXPECT_EQ(titles(), (QStringList{"B", "C"}));
  EXPECT_FALSE(old->isVisible());
}

TEST_F(NoticeCenterTest, AFifthCardEvictsTheOldestWithoutButtonsElseTheOldest) {
  struct Case {
    std::vector<bool> withActions;
    QStringList remaining;
  };
  const Case cases[] = {
      {{true, false, true, false}, {"1", "3", "4", "5"}},
      {{true, true, true, true}, {"2", "3", "4", "5"}},
      {{false, false, false, false}, {"2", "3", "4", "5"}},
  };
  for (const Case& c : cases) {
    NoticeCenter local;
    for (int i = 0; i < 4; ++i) local.show(notice(QString::number(i + 1), std::nullopt, c.withActions[i]));
    local.show(notice("5"));
    QStringList remaining;
    for (const auto& card : local.cards()) remaining << card.panel->windowTitle();
    EXPECT_EQ(remaining, c.remaining);
  }
}

TEST_F(NoticeCenterTest, CardsCloseByThemselvesAfterTheirTime) {
  struct Case {
    bool withAction;
    std::optional<double> autoDismiss;
    std::chrono::milliseconds stillThereAt;
    std::optional<std::chrono::milliseconds> goneAt;
  };
  const Case cases[] = {
      {false, std::nullopt, 5999ms, 6000ms},
      {true, std::nullopt, 3600s, std::nullopt},
      {true, 10.0, 9999ms, 10000ms},
      {false, 12.0, 11999ms, 12000ms},
  };
  for (const Case& c : cases) {
    ManualMainTimers local;
    MainTimers::setShared(&local);
    NoticeCenter centre;
    centre.show(notice("T", std::nullopt, c.withAction, c.autoDismiss));
    local.advance(c.stillThereAt);
    EXPECT_EQ(centre.cards().size(), 1u);
    if (c.goneAt) {
      local.advance(*c.goneAt - c.stillThereAt);
      EXPECT_TRUE(centre.cards().empty());
    }
  }
  MainTimers::setShared(&timers);
}

TEST_F(NoticeCenterTest, PrimaryActionsComeLastAndAnswerReturnWhileEscapeCloses) {
  Notice n = notice("Failed");
  n.actions = {{"Try Again", true, nullptr}, {"Close", false, nullptr}};
  HUDPanel* panel = center.show(n);
  const auto buttons = actionButtons(panel);
  ASSERT_EQ(buttons.size(), 2);
  QList<OBButton*> ordered = buttons;
  std::sort(ordered.begin(), ordered.end(), [](auto* a, auto* b) { return a->pos().x() < b->pos().x(); });
  panel->layout()->activate();
  EXPECT_EQ(ordered[0]->text(), "Close");
  EXPECT_EQ(ordered[1]->text(), "Try Again");
  EXPECT_EQ(ordered[1]->shortcut(), QKeySequence(Qt::Key_Return));
  EXPECT_EQ(ordered[1]->style(), OBButton::Style::hudPrimary);
  auto* close = firstSubview<SymbolButton>(panel, "notice.close");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->shortcut(), QKeySequence(Qt::Key_Escape));
  EXPECT_TRUE(panel->allowsKey());
}

TEST_F(NoticeCenterTest, APrimaryButtonWithAnArmDelayStaysInactiveUntilItPasses) {
  Notice n = notice("Allow?", "automation.confirm", true);
  n.actions.insert(n.actions.begin(), NoticeAction{"Cancel", false, nullptr});
  n.primaryArmDelay = 1000ms;
  HUDPanel* panel = center.show(n);
  OBButton* allow = nullptr;
  OBButton* cancel = nullptr;
  for (OBButton* button : actionButtons(panel)) (button->text() == "OK" ? allow : cancel) = button;
  ASSERT_TRUE(allow && cancel);
  EXPECT_FALSE(allow->isEnabled());
  EXPECT_TRUE(cancel->isEnabled());
  timers.advance(999ms);
  EXPECT_FALSE(allow->isEnabled());
  timers.advance(1ms);
  EXPECT_TRUE(allow->isEnabled());
}

TEST_F(NoticeCenterTest, PressingAButtonRemovesTheCardBeforeTheHandlerRuns) {
  std::size_t cardsDuringHandler = 99;
  Notice n = notice("Q", "capture.failed");
  n.actions = {{"Again", true, [&] {
                  cardsDuringHandler = center.cards().size();
                  center.show(notice("Q2", "capture.failed"));
                }}};
  HUDPanel* panel = center.show(n);
  actionButtons(panel).front()->click();
  EXPECT_EQ(cardsDuringHandler, 0u);
  EXPECT_EQ(titles(), QStringList{"Q2"});
}

TEST_F(NoticeCenterTest, TheCloseButtonDismissesAndAForeignPanelIsIgnored) {
  int closed = 0;
  Notice one = notice("1");
  one.onClose = [&] { ++closed; };
  HUDPanel* first = center.show(one);
  Notice two = notice("2");
  two.actions = {{"OK", true, nullptr}};
  two.onClose = [&] { closed += 10; };
  HUDPanel* second = center.show(two);
  firstSubview<SymbolButton>(first, "notice.close")->click();
  EXPECT_EQ(titles(), QStringList{"2"});
  EXPECT_EQ(closed, 1);
  actionButtons(second).front()->click();  // an answer, not a close
  EXPECT_EQ(closed, 1);
  center.show(two);
  HUDPanel stranger(QSize(10, 10));
  stranger.show();
  center.dismiss(&stranger);
  EXPECT_TRUE(stranger.isVisible());
  EXPECT_EQ(center.cards().size(), 1u);
  EXPECT_EQ(closed, 1);
}

// A tray icon at the top of the cards' column (a panel that claims no room) has the stack start under it; one
// elsewhere changes nothing.
TEST_F(NoticeCenterTest, TheStackStartsUnderATrayIconAtTheTopOfItsColumn) {
  struct Restore {
    ~Restore() { NoticeCenter::setKeptClear({}); }
  } restore;
  const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect topRight(visible.right() - 22, visible.top() + 1, 22, 26);
  const QRect topLeft(visible.left(), visible.top() + 1, 22, 26);
  const QRect bottomRight(visible.right() - 22, visible.bottom() - 26, 22, 26);
  for (const auto& [icon, top] : {std::pair{topRight, topRight.bottom() + 1 + 12}, std::pair{topLeft, visible.top() + 12},
                                  std::pair{bottomRight, visible.top() + 12}, std::pair{QRect(), visible.top() + 12}}) {
    NoticeCenter::setKeptClear([icon] { return icon; });
    center.show(notice("Saved"));
    const QRect card = center.cards().back().panel->geometry();
    EXPECT_EQ(card.top(), top) << icon.x() << ", " << icon.y();
    EXPECT_FALSE(card.intersects(icon));
    center.dismiss(center.cards().back().panel);
  }
}

// A window under the top of the column keeps its header and tabs uncovered: the stack starts below the lower of
// them, moves as the window does, and goes back to the top once the window stands lower or is gone.
TEST_F(NoticeCenterTest, TheStackKeepsClearOfAWindowsHeaderAndTabsAndFollowsTheWindow) {
  const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget window;
  // Narrower than the screen less the column, so that it can stand beside it.
  const int width = visible.width() - 360 - 12 - 28;
  window.setGeometry(visible.right() + 1 - width, visible.top(), width, 500);
  auto* header = new QWidget(&window);
  header->setGeometry(0, 0, width, 54);
  auto* tabs = new QWidget(&window);
  tabs->setGeometry(width - 330, 68, 316, 28);
  NoticeCenter::keepClear(header);
  NoticeCenter::keepClear(tabs);
  window.show();
  center.show(notice("Waiting", std::nullopt, true));
  center.show(notice("Saved"));
  const auto stackTop = [&] { return center.cards().back().panel->geometry().top(); };
  EXPECT_EQ(stackTop(), visible.top() + 96 + 12);
  EXPECT_EQ(center.cards().front().panel->geometry().top(), center.cards().back().panel->geometry().bottom() + 1 + 10);
  // Where the window's content stands once it has moved: a frame may hold it a little lower.
  const auto underTheTabs = [&] { return window.geometry().top() + 96 + 12; };
  const auto atTheTop = [&] { return visible.top() + 12; };
  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<int()> top;
  } cases[] = {
      {"moved down a little", [&] { window.move(window.x(), visible.top() + 40); }, underTheTabs},
      {"moved into the lower half", [&] { window.move(window.x(), visible.center().y() + 10); }, atTheTop},
      {"back at the top", [&] { window.move(window.x(), visible.top()); }, underTheTabs},
      {"moved left of the column", [&] { window.move(visible.left(), visible.top()); }, atTheTop},
      {"back under the column", [&] { window.move(visible.right() + 1 - width, visible.top()); }, underTheTabs},
      {"hidden", [&] { window.hide(); }, atTheTop},
  };
  for (const Case& c : cases) {
    c.change();
    EXPECT_TRUE(processEventsUntil([&] { return stackTop() == c.top(); }, 5s)) << c.what << ": " << stackTop();
  }
}

TEST_F(NoticeCenterTest, CardsAre360WideAtLeast80HighAndStackFromTheTopRight) {
  center.show(notice("Short"));
  Notice tall = notice("A title long enough to need three lines of text if nothing cut it short at all, really");
  tall.message = QString("word ").repeated(200);
  center.show(tall);
  const auto& cards = center.cards();
  const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect older = cards[0].panel->geometry();
  const QRect newer = cards[1].panel->geometry();
  EXPECT_EQ(older.width(), 360);
  EXPECT_GE(older.height(), 80);
  EXPECT_EQ(newer.width(), 360);
  EXPECT_EQ(newer.top(), visible.top() + 12);
  EXPECT_EQ(newer.right() + 1, visible.right() + 1 - 12);
  EXPECT_EQ(older.top(), newer.bottom() + 1 + 10);

  auto* title = firstSubview<Label>(cards[1].panel, "notice.title");
  auto* message = firstSubview<Label>(cards[1].panel, "notice.message");
  EXPECT_EQ(title->visibleLines(title->width()).size(), 2);
  EXPECT_TRUE(title->visibleLines(title->width()).back().endsWith(QChar(0x2026)));
  EXPECT_EQ(message->visibleLines(290).size(), 6);
  EXPECT_LE(message->width(), 290);
}

// The desktop closing a card's window (sway's kill) takes it off the stack; the card under it moves up, and what
// waits for the card's answer hears that it was closed, once.
TEST_F(NoticeCenterTest, ACardTheDesktopClosesLeavesTheStack) {
  int closed = 0;
  Notice older = notice("Older");
  older.onClose = [&] { closed += 10; };
  center.show(older);
  Notice newer = notice("Newer");
  newer.actions = {{"Allow", true, nullptr}};
  newer.onClose = [&] { ++closed; };
  center.show(newer);
  const QPointer<HUDPanel> olderPanel = center.cards()[0].panel;
  const QPoint top = center.cards()[1].panel->pos();
  center.cards()[1].panel->close();
  ASSERT_TRUE(processEventsUntil([&] { return center.cards().size() == 1; }));
  EXPECT_EQ(titles(), QStringList{"Older"});
  ASSERT_TRUE(olderPanel);
  EXPECT_EQ(olderPanel->pos(), top);
  EXPECT_EQ(closed, 1);
  // A card closed after it left the stack (dismissed, its window closing late) is answered already.
  center.dismiss(olderPanel);
  olderPanel->close();
  QCoreApplication::processEvents();
  EXPECT_EQ(closed, 1);
}

TEST_F(NoticeCenterTest, ShowingAnnouncesTitleAndMessage) {
  QString heard;
  AnnouncementPriority priority{};
  setAnnouncementObserver([&](const QString& text, AnnouncementPriority p) {
    heard = text;
    priority = p;
  });
  center.show(notice("Saved"));
  setAnnouncementObserver(nullptr);
  EXPECT_EQ(heard, "Saved. Message");
  EXPECT_EQ(priority, AnnouncementPriority::high);
}

}  // namespace
}  // namespace pictavo
