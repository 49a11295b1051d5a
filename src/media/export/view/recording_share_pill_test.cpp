#include "media/export/view/recording_share_pill.h"

#include "app/test_pictures.h"
#include "foundation/widgets/buttons/symbol_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/progress/progress_line.h"
#include "foundation/widgets/surfaces/hud_panel.h"

#include <QApplication>
#include <QLocale>
#include <QScreen>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

QString shownText(const RecordingSharePill& pill, const QString& fallbackName, int index) {
  const auto labels = pill.panel()->findChildren<Label*>();
  return index < labels.size() ? labels[index]->text() : fallbackName;
}

TEST(RecordingSharePill, ShowsTheCountAndTheMeanProgress) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  struct Case {
    int count;
    double fraction;
    const char* label;
    const char* percent;
    bool sweeps;
  };
  const Case cases[] = {
      {1, 0.37, "Preparing the video…", "37%", false},
      {2, 0.40, "Preparing 2 videos…", "40%", false},
      {3, 1.0, "Preparing 3 videos…", "Finishing…", true},
      {1, std::nan(""), "Preparing the video…", "0%", false},
  };
  RecordingSharePill pill([] {});
  for (const Case& c : cases) {
    pill.show(c.count, c.fraction);
    EXPECT_EQ(shownText(pill, {}, 0), QString::fromUtf8(c.label)) << c.label;
    EXPECT_EQ(shownText(pill, {}, 1), QString::fromUtf8(c.percent)) << c.percent;
    EXPECT_EQ(pill.panel()->findChild<ProgressLine*>()->isIndeterminate(), c.sweeps) << c.percent;
  }
  EXPECT_EQ(pill.visiblePanel(), pill.panel());
  EXPECT_TRUE(RecordingSharePill::progressWindows().contains(pill.panel()));
  pill.hide();
  EXPECT_EQ(pill.visiblePanel(), nullptr);
  EXPECT_TRUE(RecordingSharePill::progressWindows().isEmpty());
}

TEST(RecordingSharePill, SitsAboveTheScreenBottomAndClimbsOverOtherPanels) {
  RecordingSharePill pill([] {});
  pill.show(1, 0.2);
  const QRect visible = screenUnderPointer()->availableGeometry();
  const QRect alone = pill.panel()->geometry();
  EXPECT_EQ(alone.bottom() + 1, visible.bottom() + 1 - RecordingSharePill::bottomInset);
  EXPECT_NEAR(alone.center().x(), visible.center().x(), 1);
  EXPECT_GE(alone.width(), RecordingSharePill::minimumWidth);
  EXPECT_LE(alone.width(), RecordingSharePill::maximumWidth);
  pill.hide();

  HUDPanel toast(QSize(400, 60));
  toast.move(alone.center().x() - 200, alone.top() - 10);
  toast.orderFrontRegardless();
  pill.show(1, 0.2);
  EXPECT_EQ(pill.panel()->geometry().bottom() + 1, toast.geometry().top() - 8);
  EXPECT_EQ(pill.panel()->geometry().x(), alone.x());
  toast.orderOut();

  // A click-through window drawn over the screen (a recording's frame around the whole display) is no panel to
  // climb over: the pill stays where it was, on the screen.
  const QRect before = pill.panel()->geometry();
  HUDPanel frame(visible.size());
  frame.setIgnoresMouseEvents(true);
  frame.move(visible.topLeft());
  frame.orderFrontRegardless();
  pill.show(1, 0.4);
  EXPECT_EQ(pill.panel()->geometry(), before);
  frame.orderOut();
}

TEST(RecordingSharePill, PlaceClimbsOverEveryPanelItMeetsLowestFirst) {
  const QRect frame(100, 500, 340, 44);
  struct Case {
    const char* name;
    QList<QRect> occupied;
    int top;
  };
  const Case cases[] = {
      {"nothing in the way", {}, 500},
      {"beside it", {QRect(600, 500, 100, 44)}, 500},
      {"one panel", {QRect(100, 480, 300, 60)}, 480 - 8 - 44},
      // The higher one is met only after climbing over the lower one.
      {"two stacked", {QRect(100, 400, 300, 40), QRect(100, 480, 300, 60)}, 400 - 8 - 44},
  };
  for (const Case& c : cases) {
    const QRect placed = RecordingSharePill::place(frame, c.occupied);
    EXPECT_EQ(placed.top(), c.top) << c.name;
    EXPECT_EQ(placed.x(), frame.x()) << c.name;
    EXPECT_EQ(placed.size(), frame.size()) << c.name;
  }
}

TEST(RecordingSharePill, TheCrossCancelsAndThePictureIsWritten) {
  int cancels = 0;
  RecordingSharePill pill([&] { ++cancels; });
  pill.show(2, 0.45);
  auto* cancel = firstSubview<SymbolButton>(pill.panel(), QStringLiteral("recording.share.cancel"));
  ASSERT_NE(cancel, nullptr);
  cancel->click();
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(pill.panel()->objectName(), QStringLiteral("recording.share.progress"));
  EXPECT_FALSE(pill.panel()->isActiveWindow());
  const QString path = testing::picturePath(QStringLiteral("video-share-pill.png"));
  EXPECT_TRUE(pill.panel()->grab().toImage().save(path)) << path.toStdString();
}

}  // namespace
}  // namespace pictavo
