#include "video/timeline/video_timeline_view.h"

#include "video/timeline/timeline_test_support.h"

#include <QNativeGestureEvent>
#include <QPointingDevice>

#include <gtest/gtest.h>

#include <cmath>

namespace pictavo {
namespace {

using namespace timelinetest;
using Lane = VideoTimelineView::OptionalLane;
using Band = VideoTimelineView::Band;

TEST(TimelineGeometry, LanesStackBelowTheSpeedLaneAndHiddenOnesTakeNoRoom) {
  struct Row {
    const char* name;
    std::set<Lane> hidden;
    std::vector<std::pair<Lane, Band>> frames;
    double height;
  };
  const Row rows[] = {
      {"all shown",
       {},
       {{Lane::masks, {150, 28}}, {Lane::pointer, {184, 28}}, {Lane::keys, {218, 28}}, {Lane::captions, {252, 28}},
        {Lane::microphone, {286, 32}}, {Lane::system, {324, 32}}},
       356},
      {"pointer hidden",
       {Lane::pointer},
       {{Lane::pointer, {178, 0}}, {Lane::keys, {184, 28}}, {Lane::captions, {218, 28}},
        {Lane::microphone, {252, 32}}, {Lane::system, {290, 32}}},
       322},
      {"all hidden",
       {Lane::masks, Lane::pointer, Lane::keys, Lane::captions, Lane::microphone, Lane::system},
       {{Lane::masks, {144, 0}}, {Lane::system, {144, 0}}},
       144},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VideoTimelineView view;
    view.setHiddenLanes(row.hidden);
    for (const auto& [lane, frame] : row.frames) EXPECT_EQ(view.laneFrame(lane), frame) << int(lane);
    EXPECT_EQ(view.preferredHeight(), row.height);
    EXPECT_EQ(view.sizeHint().height(), int(row.height));
  }
}

TEST(TimelineGeometry, TimeAndXMapBothWaysInsideTheRecording) {
  auto view = makeView(624, 60);
  EXPECT_DOUBLE_EQ(view->xForTime(30), 312);
  EXPECT_DOUBLE_EQ(view->timeForX(312), 30);
  EXPECT_DOUBLE_EQ(view->xForTime(-5), 12);
  EXPECT_DOUBLE_EQ(view->xForTime(70), 612);
  view->setVisibleStart(10);
  view->setVisibleLength(20);
  EXPECT_DOUBLE_EQ(view->xForTime(20), 312);
  EXPECT_DOUBLE_EQ(view->xForTime(5), -138);
  EXPECT_DOUBLE_EQ(view->zoomLevel(), 3);

  view->setVisibleLength(0);
  EXPECT_DOUBLE_EQ(view->shownLength(), 60);
  view->setDuration(0.0004);
  view->setVisibleLength(0);
  EXPECT_DOUBLE_EQ(view->shownLength(), 0.001);

  view->setDuration(0);
  EXPECT_DOUBLE_EQ(view->xForTime(30), 12);
  EXPECT_DOUBLE_EQ(view->timeForX(400), 0);
  EXPECT_DOUBLE_EQ(view->zoomLevel(), 1);
  EXPECT_DOUBLE_EQ(view->maximumZoom(), 1);

  view->resize(20, 300);
  EXPECT_DOUBLE_EQ(view->contentWidth(), 1);
}

TEST(TimelineGeometry, TrimHandlesSitOutsideTheKeptRange) {
  auto view = makeView(624, 60);
  view->setStart(10);
  view->setEnd(50);
  using Kind = TimelineDrag::Kind;
  EXPECT_EQ(view->trimHandle({100, 100})->kind, Kind::start);
  EXPECT_EQ(view->trimHandle({520, 100})->kind, Kind::end);
  EXPECT_FALSE(view->trimHandle({300, 100}));
  EXPECT_FALSE(view->trimHandle({100, 26 - 5}));
  EXPECT_TRUE(view->trimHandle({100, 26 - 4}));
  view->setStart(30);
  view->setEnd(30);
  EXPECT_EQ(view->trimHandle({312, 100})->kind, Kind::start);
}

TEST(TimelineState, AssignmentsReportOnlyRealChanges) {
  auto view = makeView(624, 60);
  Reports r;
  record(*view, r);
  view->setHiddenLanes({Lane::keys});
  view->setHiddenLanes({Lane::keys});
  EXPECT_EQ(r.count("lanes"), 1u);

  // Setting the duration again shows the whole recording again.
  view->setZoom(4, 30);
  ASSERT_LT(view->visibleLength(), 60);
  view->setDuration(60);
  EXPECT_EQ(view->visibleStart(), 0);
  EXPECT_EQ(view->visibleLength(), 60);

  VideoMask a = segment<VideoMask>(0, 4), b = segment<VideoMask>(1, 3);
  view->setMasks({a, b});
  EXPECT_EQ(view->maskRows().count, 2);
  EXPECT_EQ(view->maskRows().rows.value(b.id), 1);
}

TEST(TimelineMaskRows, OverlappingMasksStackInAtMostThreeRows) {
  struct Row {
    const char* name;
    std::vector<std::pair<double, double>> ranges;
    std::vector<std::int64_t> rows;
    std::int64_t count;
  };
  const Row table[] = {
      {"four masks", {{0, 4}, {1, 3}, {2, 5}, {3.5, 6}}, {0, 1, 2, 1}, 3},
      {"crowded third row", {{0, 4}, {0, 4}, {0, 4}, {1, 2}}, {0, 1, 2, 2}, 3},
      {"touching within tolerance", {{0, 2}, {1.99995, 3}}, {0, 0}, 1},
      {"none", {}, {}, 1},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    std::vector<VideoMask> masks;
    for (const auto& [s, e] : row.ranges) masks.push_back(segment<VideoMask>(s, e));
    const auto rows = VideoTimelineView::maskRows(masks);
    EXPECT_EQ(rows.count, row.count);
    for (std::size_t i = 0; i < masks.size(); ++i) EXPECT_EQ(rows.rows.value(masks[i].id, -1), row.rows[i]) << i;
  }
}

TEST(TimelineFreeGap, ANewSegmentIsCentredInTheGapAroundTheTime) {
  struct Row {
    const char* name;
    double duration, time;
    std::vector<std::pair<double, double>> ranges;
    std::optional<double> start;
  };
  const Row table[] = {
      {"pushed to the start", 60, 1, {}, 0},
      {"centred", 60, 30, {}, 28.5},
      {"gap shorter than the default", 22, 21, {{10, 20}}, 20},
      {"gap shorter than the minimum", 60, 10.1, {{0, 10}, {10.3, 20}}, std::nullopt},
      {"recording shorter than the default", 2, 1, {}, 0},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    auto view = makeView(624, row.duration);
    const auto start = view->freeStart(row.time, row.ranges, 3, 0.5);
    ASSERT_EQ(start.has_value(), row.start.has_value());
    if (start) {
      EXPECT_DOUBLE_EQ(*start, *row.start);
    }
  }
  auto view = makeView(624, 100);
  EXPECT_DOUBLE_EQ(view->newMaskStart(99), 97);
  view->setDuration(2);
  EXPECT_DOUBLE_EQ(view->newMaskStart(1.5), 0);
}

TEST(TimelineSnapping, SnapsWithinSixPointsToTheNearestCandidateFirstListed) {
  auto view = makeView(624, 60);  // 600 points for 60 s: 6 points are 0.6 s
  EXPECT_EQ(view->snapped(10, {10.6}), 10.6);
  EXPECT_EQ(view->snapped(10, {10.61}), std::nullopt);
  EXPECT_EQ(view->snapped(10, {}), std::nullopt);
  EXPECT_EQ(view->snapped(10, {10.3, 9.7}), 10.3);
  EXPECT_EQ(view->snapped(10, {10.4, 9.9}), 9.9);

  EXPECT_EQ(TimelineDrag::captionIndex(TimelineDrag::caption(TimelineDrag::Kind::captionEnd, 3)), 3);
  EXPECT_EQ(TimelineDrag::captionIndex(TimelineDrag::plain(TimelineDrag::Kind::scrub)), std::nullopt);
  EXPECT_EQ(TimelineDrag::captionIndex(std::nullopt), std::nullopt);
}

TEST(TimelineNavigation, ZoomKeepsTheAnchorAndStaysWithinLimits) {
  auto view = makeView(624, 60);
  Reports r;
  record(*view, r);
  view->setZoom(100, 30);
  EXPECT_DOUBLE_EQ(view->visibleLength(), 1.5);
  view->setZoom(0.5, 30);
  EXPECT_DOUBLE_EQ(view->visibleLength(), 60);
  EXPECT_DOUBLE_EQ(view->visibleStart(), 0);
  view->setZoom(2, 30);
  EXPECT_DOUBLE_EQ(view->visibleStart(), 15);
  EXPECT_DOUBLE_EQ(view->visibleLength(), 30);
  view->setZoom(std::nan(""), 30);
  EXPECT_EQ(r.count("view"), 3u);

  auto short_ = makeView(624, 1);
  short_->setZoom(10, 0.5);
  EXPECT_DOUBLE_EQ(short_->visibleLength(), 1);
}

TEST(TimelineNavigation, ScrollIsClampedAndQuietWhenNothingMoves) {
  auto view = makeView(624, 60);
  Reports r;
  record(*view, r);
  view->setVisibleStart(40);
  view->setVisibleLength(15);
  view->scroll(10);
  EXPECT_DOUBLE_EQ(view->visibleStart(), 45);
  view->scroll(-50);
  EXPECT_DOUBLE_EQ(view->visibleStart(), 0);
  view->scroll(-50);
  EXPECT_EQ(r.count("view"), 2u);
}

TEST(TimelineNavigation, ThePlayheadTurnsAPageOrIsCentredAfterAJump) {
  struct Row {
    double time;
    bool following;
    double start;
  };
  for (const Row& row : {Row{9.7, true, 0}, Row{9.85, true, 9.35}, Row{3, true, 0}, Row{12, false, 7},
                         Row{5, false, 0}, Row{58, false, 50}}) {
    SCOPED_TRACE(row.time);
    auto view = makeView(624, 60);
    view->setVisibleLength(10);
    view->scrollToShow(row.time, row.following);
    EXPECT_NEAR(view->visibleStart(), row.start, 1e-9);
  }
  auto whole = makeView(624, 60);
  whole->scrollToShow(58, false);
  EXPECT_EQ(whole->visibleStart(), 0);
}

TEST(TimelineNavigation, WheelZoomsWithCtrlAndScrollsAZoomedTimeline) {
  auto view = makeView(624, 60);
  const auto wheel = [&](QPoint pixels, QPoint angle, Qt::KeyboardModifiers modifiers) {
    QWheelEvent event(QPointF(312, 100), view->mapToGlobal(QPointF(312, 100)), pixels, angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    event.setAccepted(false);
    QCoreApplication::sendEvent(view.get(), &event);
    return event.isAccepted();
  };
  EXPECT_FALSE(wheel({0, -30}, {0, -120}, {})) << "a timeline showing everything passes plain scrolls on";
  EXPECT_TRUE(wheel({0, 160}, {0, 120}, Qt::ControlModifier));
  EXPECT_NEAR(view->zoomLevel(), std::exp(1.0), 1e-9);
  view->setVisibleStart(0);
  view->setVisibleLength(15);
  EXPECT_TRUE(wheel({-30, 0}, {-120, 0}, {}));
  EXPECT_NEAR(view->visibleStart(), 0.75, 1e-9);
  const double level = view->zoomLevel();
  EXPECT_TRUE(wheel({}, {0, 120}, Qt::ControlModifier));
  EXPECT_NEAR(view->zoomLevel(), level * std::exp(12.0 / 160), 1e-9);
}

TEST(TimelineNavigation, APinchZoomsAroundTheTimeUnderThePointer) {
  auto view = makeView(624, 60);
  QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(162, 100),
                            QPointF(162, 100), view->mapToGlobal(QPointF(162, 100)), 1.0, QPointF(), 0);
  QCoreApplication::sendEvent(view.get(), &pinch);
  EXPECT_DOUBLE_EQ(view->zoomLevel(), 2);
  EXPECT_DOUBLE_EQ(view->timeForX(162), 15) << "the time under the pointer stays there";
}

TEST(TimelineNavigation, DetailFramesAreAskedForWhenTilesOutgrowTheOverviewFrames) {
  auto view = makeView(624, 60);
  view->setFrames(std::vector<QImage>(14, QImage(171, 96, QImage::Format_RGB32)));
  EXPECT_FALSE(view->detailRequest());
  view->setVisibleStart(20);
  view->setVisibleLength(10);
  const auto request = view->detailRequest();
  ASSERT_TRUE(request);
  EXPECT_NEAR(request->step, 60.0 / 14 / 4, 1e-12);
  // The slot nearest the middle of the window (25 s) first, one slot beyond each edge included.
  ASSERT_FALSE(request->slots.empty());
  EXPECT_EQ(request->slots.front(), int(25 / request->step));
  EXPECT_EQ(*std::ranges::min_element(request->slots), int(20 / request->step) - 1);
  EXPECT_EQ(*std::ranges::max_element(request->slots), int(30 / request->step) + 1);

  const QImage tile(8, 8, QImage::Format_RGB32);
  view->setDetailFrame(tile, request->slots.front(), request->step);
  EXPECT_EQ(view->detailRequest()->slots.size(), request->slots.size() - 1);
  for (int slot = 0; slot < VideoTimelineView::detailFrameLimit + 1; ++slot) view->setDetailFrame(tile, slot, 0.1);
  EXPECT_EQ(view->detailFrames().size(), std::size_t(VideoTimelineView::detailFrameLimit));
  // The window's middle is at slot 250: slot 0 was the farthest.
  EXPECT_FALSE(view->detailFrames().contains(0));
  view->clearDetailFrames();
  EXPECT_EQ(view->detailStep(), 0);
  EXPECT_TRUE(view->detailFrames().empty());
}

}  // namespace
}  // namespace pictavo
