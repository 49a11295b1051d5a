#include "foundation/widgets/feedback/toast.h"

#include "app/test_pictures.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/feedback/progress_pills.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/layout_audit.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "foundation/widgets/timing/main_timers.h"
#include "platform/testing/event_loop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

class ToastTest : public ::testing::Test {
 protected:
  void SetUp() override { MainTimers::setShared(&timers); }
  void TearDown() override {
    Toast::hide();
    // The buttons a show replaced are deleted later: the panel outlives the test, so they go with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainTimers::setShared(nullptr);
  }
  static QString title() { return firstSubview<Label>(Toast::panel(), "toast.title")->text(); }
  static Label* detail() { return firstSubview<Label>(Toast::panel(), "toast.detail"); }

  ManualMainTimers timers;
};

TEST_F(ToastTest, ASecondShowTakesOverThePanelAndTheFirstTokenIsDead) {
  const auto first = Toast::show("Copied", "a.png");
  HUDPanel* panel = Toast::panel();
  const auto second = Toast::show("Saved");
  EXPECT_EQ(Toast::panel(), panel);
  EXPECT_EQ(title(), "Saved");
  EXPECT_TRUE(detail()->isHidden());
  EXPECT_FALSE(Toast::update(first, "late", 2));
  EXPECT_TRUE(Toast::update(second, "now", 2));
  EXPECT_EQ(timers.pendingCount(), 1u);  // the first show's hide was cancelled
}

TEST_F(ToastTest, HowLongAToastStays) {
  struct Case {
    double duration;
    bool withAction;
    std::chrono::milliseconds stays;
  };
  const Case cases[] = {{2, false, 2000ms}, {2, true, 6000ms}, {10, true, 10000ms}, {0.5, false, 500ms}};
  for (const Case& c : cases) {
    std::vector<NoticeAction> actions;
    if (c.withAction) actions.push_back({"Undo", false, nullptr});
    const auto token = Toast::show("T", std::nullopt, "checkmark", c.duration, actions);
    timers.advance(c.stays - 1ms);
    EXPECT_TRUE(Toast::update(token, std::nullopt, 0.001)) << c.duration;
    // update restarted the time: it now ends 1 ms from here
    timers.advance(1ms);
    EXPECT_FALSE(Toast::update(token, std::nullopt, 1)) << c.duration;
  }
}

// A main thread busy when the toast was shown draws it late: its time starts when it is on the screen.
TEST_F(ToastTest, TheTimeStartsWhenTheToastIsFirstDrawn) {
  Toast::show("Not available yet", QString("Phone Capture"));
  HUDPanel* panel = Toast::panel();
  timers.advance(1500ms);  // busy: nothing drawn yet
  ASSERT_TRUE(processEventsUntil([&] { return panel->isVisible() && !panel->visibleRegion().isEmpty(); }));
  QApplication::processEvents();
  timers.advance(1999ms);
  EXPECT_TRUE(panel->isVisible());
  timers.advance(1ms);
  ASSERT_TRUE(processEventsUntil([&] { return !panel->isVisible(); }));
}

TEST_F(ToastTest, UpdateChangesTheDetailKeepsTheBottomEdgeAndFailsOnceTheTimeIsUp) {
  const auto token = Toast::show("Copied", "12 KB");
  const QRect before = Toast::panel()->geometry();
  EXPECT_TRUE(Toast::update(token, "12 KB, saved 4 KB by compressing", 3));
  EXPECT_EQ(detail()->text(), "12 KB, saved 4 KB by compressing");
  const QRect after = Toast::panel()->geometry();
  EXPECT_EQ(after.bottom(), before.bottom());
  EXPECT_GT(after.width(), before.width());
  EXPECT_NEAR(after.center().x(), before.center().x(), 1);
  timers.advance(3000ms);
  // The fade may still be running; the toast is no longer updatable.
  EXPECT_FALSE(Toast::update(token, "x", 3));
}

TEST_F(ToastTest, PressingAToastButtonHidesAtOnceThenRunsTheAction) {
  bool visibleDuringAction = true;
  Toast::show("Deleted", std::nullopt, "trash", 2,
              {{"Undo", true, [&] { visibleDuringAction = Toast::panel()->isVisible(); }}});
  HUDPanel* panel = Toast::panel();
  EXPECT_FALSE(panel->ignoresMouseEvents());
  EXPECT_TRUE(panel->allowsKey());
  auto buttons = panel->findChildren<OBButton*>();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons.front()->style(), OBButton::Style::hudPrimary);
  buttons.front()->click();
  EXPECT_FALSE(visibleDuringAction);
  EXPECT_FALSE(panel->isVisible());
}

// A toast is as wide as its texts up to 520 points and wraps beyond: its whole title and detail show, whatever
// toast came before it in the same panel.
TEST_F(ToastTest, EveryToastShowsItsWholeText) {
  struct Case {
    QString title;
    std::optional<QString> detail;
    bool wraps;
  };
  const Case cases[] = {
      {"Saved", std::nullopt, false},
      {"Not available yet", QString("Recording"), false},
      {"Not available yet", QString("Phone Capture"), false},
      {"Saved", QString("Screenshot 2026-12-16 at 10.42.31.png"), false},
      {"Not available yet", QString("Scrolling capture"), false},
      {"Copied", QString("4 KB"), false},
      {QString("A very long title ").repeated(20).trimmed(), std::nullopt, true},
      {"Saved", QString("Screenshot 2026-12-16 at 10.42.31 with a long window title of another app ").repeated(2).trimmed(),
       true},
  };
  Toast::show("x");
  const int line = QFontMetrics(firstSubview<Label>(Toast::panel(), "toast.title")->font()).height();
  std::vector<QImage> shots;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString() + " / " + c.detail.value_or("").toStdString());
    Toast::show(c.title, c.detail);
    HUDPanel* panel = Toast::panel();
    QApplication::processEvents();
    const auto shown = [](Label* label) { return label->visibleLines(label->contentsRect().width()).join(u' '); };
    EXPECT_EQ(shown(firstSubview<Label>(panel, "toast.title")), c.title);
    if (c.detail) {
      EXPECT_EQ(shown(detail()), *c.detail);
    }
    EXPECT_LE(panel->width(), 520);
    if (c.wraps) {
      EXPECT_EQ(panel->width(), 520);
      EXPECT_GE(panel->height(), 40 + line);
    } else {
      EXPECT_LT(panel->width(), 520);
      EXPECT_EQ(panel->height(), 40);
    }
    EXPECT_EQ(layoutProblems(panel).join(u'\n').toStdString(), "");
    shots.push_back(panel->grab().toImage());
  }
  ASSERT_TRUE(testing::sideBySide(shots).save(testing::picturePath(QStringLiteral("toasts.png"))));
}

TEST_F(ToastTest, ToastsSitAboveProgressPills) {
  const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
  Toast::show("Plain");
  const QRect plain = Toast::panel()->geometry();
  EXPECT_EQ(plain.bottom() + 1, visible.bottom() + 1 - 72);

  QWidget pill;
  pill.setObjectName(ProgressPills::sharingIdentifier);
  pill.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  pill.setGeometry(plain.center().x() - 100, plain.bottom() - 20, 200, 44);
  pill.show();
  Toast::show("Above");
  EXPECT_EQ(Toast::panel()->geometry().bottom() + 1, pill.geometry().top() - 8);
}

TEST(ProgressPillsTest, CandidatesClimbOverEveryPillTheyMeet) {
  struct Case {
    QList<QRect> pills;
    int expectedTop;
  };
  const QRect candidate(100, 500, 200, 40);
  const Case cases[] = {
      {{}, 500},
      {{QRect(0, 0, 50, 50)}, 500},                                // out of the way
      {{QRect(120, 520, 100, 40)}, 520 - 8 - 40},                  // one pill
      {{QRect(120, 440, 100, 40), QRect(120, 520, 100, 40)}, 440 - 8 - 40},  // stacked: above both
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressPills::frameAvoiding(c.pills, candidate).top(), c.expectedTop);
}

}  // namespace
}  // namespace pictavo
