#include "video/timeline/video_timeline_view.h"

#include "mainui/action_menu.h"
#include "video/timeline/timeline_element.h"
#include "video/timeline/timeline_test_support.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace timelinetest;
using Kind = TimelineDrag::Kind;
using Lane = VideoTimelineView::OptionalLane;
using Calls = std::vector<std::string>;

constexpr double captionY = 265;  // the captions lane is y 252 to 280 with every lane shown

CaptionLine line(double start, double end, const QString& text = QStringLiteral("Hello there")) {
  return CaptionLine{start, end, {text}, std::nullopt};
}

TEST(TimelineCaptions, TheLineUnderThePointerOrTheNearestIsFound) {
  auto view = makeView();
  view->setCaptionLines({line(10, 12), line(12.1, 14)});
  // x 132.5 lies in neither line (112–132 and 133–152): the second centre is nearer.
  EXPECT_EQ(view->captionDrag({132.5, captionY}), TimelineDrag::caption(Kind::captionStart, 1));
  EXPECT_EQ(view->captionDrag({122, captionY})->kind, Kind::captionMove);
  EXPECT_EQ(view->captionDrag({131, captionY}), TimelineDrag::caption(Kind::captionEnd, 0));
  view->setHiddenLanes({Lane::captions});
  EXPECT_FALSE(view->captionDrag({122, captionY}));
}

TEST(TimelineCaptions, DraggedLinesStayBetweenTheirNeighbours) {
  struct Row {
    const char* name;
    std::vector<CaptionLine> lines;
    double from, to;
    std::string report;
  };
  const Row rows[] = {
      {"moved into the next line is shortened", {line(10, 20), line(22, 30)}, 15, 21, "captionTimes 0 12 22 final"},
      {"start stops 0.1 s before the end", {line(10, 20)}, 10, 25, "captionTimes 0 19.9 20 final"},
      {"end stops at the next line", {line(10, 20), line(22, 30)}, 20, 26, "captionTimes 0 10 22 final"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto view = makeView();
    Reports r;
    record(*view, r);
    view->setCaptionLines(row.lines);
    drag(*view, {at(row.from), captionY}, {at(row.to), captionY}, 3, Qt::ControlModifier);
    EXPECT_EQ(r.calls.back(), row.report);
  }
}

TEST(TimelineCaptions, ALineSnapsToOtherLinesButNotToItself) {
  auto view = makeView();
  view->setCaptionLines({line(10, 20), line(30, 40)});
  // The end of the first moves to 29.7: 3 points from the second line's start.
  Reports r;
  record(*view, r);
  drag(*view, {at(20), captionY}, {at(29.7), captionY}, 3);
  EXPECT_EQ(r.calls.back(), "captionTimes 0 10 30 final");
}

TEST(TimelineCaptions, PressesMenusAndAccessibilityOfALine) {
  auto view = makeView();
  Reports r;
  record(*view, r);
  view->setCaptionLines({line(10, 20, QStringLiteral("First words"))});
  doubleClick(*view, {at(15), captionY});
  EXPECT_EQ(r.calls, (Calls{"chooseCaption 0", "editCaption 0"}));
  r.clear();
  MainUI::ActionMenu* menu = view->menuAt({at(15), captionY});
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Change Text…"));
  menu->actions()[1]->trigger();
  EXPECT_EQ(r.calls, (Calls{"chooseCaption 0", "removeCaption 0"}));

  r.clear();
  const std::vector<TimelineElement*> children = view->accessibilityChildren();
  ASSERT_EQ(children.size(), 3u);
  TimelineElement& element = *children.back();
  EXPECT_EQ(element.text(QAccessible::Name), QStringLiteral("Caption: First words"));
  EXPECT_EQ(element.text(QAccessible::Value), QStringLiteral("00:10.0 – 00:20.0"));
  EXPECT_EQ(element.actionNames(), (QStringList{QAccessibleActionInterface::pressAction(), "Change Text…"}));
  element.doAction(QStringLiteral("Change Text…"));
  element.doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(r.calls, (Calls{"editCaption 0", "chooseCaption 0"}));
  view->setHiddenLanes({Lane::captions});
  EXPECT_EQ(view->accessibilityChildren().size(), 2u);
}

// A screen reader walks the timeline through Qt's interface: a line's element reads the line as it stands now
// (new words, a zoom) and is the one at its place and index.
TEST(TimelineCaptions, ALineElementReadsTheLineAsItStandsWhenAsked) {
  auto view = makeView();
  view->show();
  view->setCaptionLines({line(10, 20, QStringLiteral("First words")), line(40, 50, QStringLiteral("Second"))});
  QAccessibleInterface* timeline = QAccessible::queryAccessibleInterface(view.get());
  ASSERT_TRUE(timeline);
  ASSERT_EQ(timeline->childCount(), 4);
  QAccessibleInterface* second = timeline->child(3);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->text(QAccessible::Name), QStringLiteral("Caption: Second"));
  EXPECT_EQ(timeline->indexOfChild(second), 3);
  const QPoint onSecond = view->mapToGlobal(QPoint(int(at(45)), int(captionY)));
  EXPECT_EQ(timeline->childAt(onSecond.x(), onSecond.y()), second);

  view->setCaptionLines({line(10, 20, QStringLiteral("First words")), line(30, 35, QStringLiteral("Changed"))});
  EXPECT_EQ(timeline->child(3), second) << "the same count keeps the same elements";
  EXPECT_EQ(second->text(QAccessible::Name), QStringLiteral("Caption: Changed"));
  EXPECT_EQ(second->text(QAccessible::Value), QStringLiteral("00:30.0 – 00:35.0"));
  const QRect before = second->rect();
  view->setZoom(2, 32.5);
  EXPECT_NEAR(second->rect().width(), 2 * before.width(), 1);
  EXPECT_NEAR(second->rect().center().x(), view->mapToGlobal(QPoint(int(view->xForTime(32.5)), 0)).x(), 1);

  Reports r;
  record(*view, r);
  second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(r.calls, (Calls{"chooseCaption 1"}));
  view->setCaptionLines({line(10, 20)});
  EXPECT_EQ(timeline->childCount(), 3);
  EXPECT_EQ(timeline->child(2)->text(QAccessible::Name), QStringLiteral("Caption: Hello there"));
}

}  // namespace
}  // namespace pictavo
