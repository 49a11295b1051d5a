#include "video/timeline/video_timeline_view.h"

#include "platform/testing/event_loop.h"
#include "video/timeline/timeline_test_support.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace timelinetest;
using Kind = TimelineDrag::Kind;
using Lane = VideoTimelineView::OptionalLane;


// Width 1000 showing 100 s: x(t) = 12 + 10 t; the zoom band is y 82 to 110.
TEST(TimelineHitTest, ZoomEdgesAndBodiesAtWidth1000) {
  auto view = makeView();
  const VideoZoom wide = segment<VideoZoom>(10, 20), narrow = segment<VideoZoom>(40, 41);
  view->setZooms({wide, narrow});
  struct Row {
    QPointF point;
    std::optional<Kind> kind;
    QUuid id;
  };
  const Row rows[] = {
      {{110, 95}, Kind::zoomStart, wide.id}, {{118, 95}, Kind::zoomStart, wide.id},
      {{119, 95}, Kind::zoomMove, wide.id},  {{206, 95}, Kind::zoomEnd, wide.id},
      {{215, 95}, Kind::zoomEnd, wide.id},   {{216, 95}, std::nullopt, {}},
      {{109, 83}, Kind::zoomStart, wide.id}, {{420, 95}, Kind::zoomEnd, narrow.id},
      {{419, 95}, Kind::zoomMove, narrow.id}, {{409, 95}, Kind::zoomMove, narrow.id},
      {{150, 81}, std::nullopt, {}},         {{150, 110}, std::nullopt, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.point.x());
    const auto hit = view->zoomDrag(row.point);
    ASSERT_EQ(hit.has_value(), row.kind.has_value());
    if (!hit) continue;
    EXPECT_EQ(hit->kind, *row.kind);
    EXPECT_EQ(hit->id, row.id);
  }
  EXPECT_NEAR(view->zoomDrag({119, 95})->grab, 0.7, 1e-9);
}

TEST(TimelineHitTest, TheSelectedSegmentIsAskedFirst) {
  auto view = makeView();
  const VideoZoom a = segment<VideoZoom>(10, 20), b = segment<VideoZoom>(20, 30);
  view->setZooms({a, b});
  EXPECT_EQ(view->zoomDrag({214, 95}), TimelineDrag::segment(Kind::zoomEnd, a.id));
  view->setSelectedZoom(b.id);
  EXPECT_EQ(view->zoomDrag({214, 95}), TimelineDrag::segment(Kind::zoomStart, b.id));
}

TEST(TimelineHitTest, CutsMasksAndCardsHaveTheirOwnShapes) {
  auto view = makeView();
  const VideoCut cut = segment<VideoCut>(50, 50);
  view->setCuts({cut});
  EXPECT_TRUE(view->cutDrag({509, 27}));
  EXPECT_TRUE(view->cutDrag({517, 75}));
  EXPECT_FALSE(view->cutDrag({518, 50}));

  // Three rows in the 28-point masks lane (y 150): rows of 20/3 points from y 152.
  const VideoMask a = segment<VideoMask>(0, 40), b = segment<VideoMask>(5, 40), c = segment<VideoMask>(6, 40);
  view->setMasks({a, b, c});
  EXPECT_EQ(view->maskDrag({200, 151})->id, a.id);
  EXPECT_FALSE(view->maskDrag({200, 150.5}));
  EXPECT_EQ(view->maskDrag({200, 171})->id, c.id);
  // Four masks at one place: the last two share the third row, and the later one is found.
  view->setMasks({segment<VideoMask>(60, 70), segment<VideoMask>(60, 70), segment<VideoMask>(60, 70),
                  segment<VideoMask>(60, 70)});
  EXPECT_EQ(view->maskDrag({700, 171})->id, view->masks().back().id);
  view->setHiddenLanes({Lane::masks});
  EXPECT_FALSE(view->maskDrag({650, 160}));

  // Keys lane at y 218 (masks hidden: 184).
  VideoKeyCard first, second;
  first.start = 10, first.end = 20, second.start = 15, second.end = 15;
  view->setHiddenLanes({});
  view->setKeyCards({first, second});
  EXPECT_EQ(view->keyCard({165, 230})->start, 15) << "the later card wins";
  EXPECT_EQ(view->keyCard({169.5, 230})->start, 15) << "a zero-length card is 6 points wide plus 2";
  EXPECT_EQ(view->keyCard({170, 230})->start, 10);
  EXPECT_FALSE(view->keyCard({300, 230}));
}

TEST(TimelineHitTest, ResizeCursorsCoverTrimHandlesAndWideSegmentEdges) {
  auto view = makeView();
  view->setZooms({segment<VideoZoom>(10, 20), segment<VideoZoom>(40, 41)});
  const double h = view->preferredHeight() - 26;
  const std::vector<QRectF> expected{{-6, 26, 24, h}, {1006, 26, 24, h}, {109, 84, 9, 24}, {206, 84, 9, 24}};
  EXPECT_EQ(view->cursorRects(), expected);
  view->setDuration(0);
  EXPECT_TRUE(view->cursorRects().empty());
}

// Hover previews come with the active window, as the key window's tracking does.
void activate(QWidget& window) {
  window.show();
  window.activateWindow();
  ASSERT_TRUE(processEventsUntil([&] { return window.isActiveWindow(); }));
}

TEST(TimelineHover, PreviewsShowWhereAClickWouldAddASegment) {
  auto view = makeView();
  activate(*view);
  hover(*view, {22, 95});  // t 1 s in the zoom lane
  EXPECT_EQ(view->hoverTime(), 0);
  view->setZooms({segment<VideoZoom>(10, 20)});
  hover(*view, {150, 95});
  EXPECT_EQ(view->hoverTime(), std::nullopt);
  hover(*view, {1002, 160});  // masks lane at 99 s
  EXPECT_EQ(view->hoverMaskTime(), 97);
  hover(*view, {500, 195});  // pointer lane, hides not allowed
  EXPECT_EQ(view->hoverHideTime(), std::nullopt);
  view->setCanHidePointer(true);
  hover(*view, {at(50), 195});
  EXPECT_EQ(view->hoverHideTime(), 49);

  // Zoomed to 10 s across: 100 points a second.
  view->setVisibleStart(0);
  view->setVisibleLength(10);
  view->setSpeeds({segment<VideoSpeed>(2, 3), segment<VideoSpeed>(3.4, 5), segment<VideoSpeed>(5.2, 6)});
  hover(*view, {12 + 320, 130});
  EXPECT_NEAR(*view->hoverSpeedTime(), 3, 1e-9);
  hover(*view, {12 + 510, 130});
  EXPECT_EQ(view->hoverSpeedTime(), std::nullopt);

  QEvent leave(QEvent::Leave);
  hover(*view, {22, 95});
  QCoreApplication::sendEvent(view.get(), &leave);
  EXPECT_EQ(view->hoverTime(), std::nullopt);
}

TEST(TimelineHover, AWindowInTheBackgroundShowsNoPreview) {
  auto view = makeView();
  activate(*view);
  hover(*view, {22, 95});
  ASSERT_EQ(view->hoverTime(), 0);
  QWidget other;
  other.resize(100, 100);
  activate(other);
  EXPECT_EQ(view->hoverTime(), std::nullopt) << "put away as the window goes to the background";
  hover(*view, {22, 95});
  EXPECT_EQ(view->hoverTime(), std::nullopt);
  hover(*view, {at(50), 130});
  EXPECT_EQ(view->hoverSpeedTime(), std::nullopt);
}

}  // namespace
}  // namespace pictavo
