#include "video/timeline/video_timeline_view.h"

#include "mainui/action_menu.h"
#include "video/timeline/timeline_test_support.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace timelinetest;
using Lane = VideoTimelineView::OptionalLane;
using Calls = std::vector<std::string>;

constexpr double zoomY = 95, speedY = 130, filmY = 50, rulerY = 5;

struct GestureFixture : ::testing::Test {
  std::unique_ptr<VideoTimelineView> view = makeView();
  Reports r;
  void SetUp() override { record(*view, r); }
};

TEST_F(GestureFixture, APressWithoutTravelSelectsAndReportsNoEdit) {
  const VideoZoom zoom = segment<VideoZoom>(10, 20);
  view->setZooms({zoom});
  press(*view, {at(15), zoomY});
  dragTo(*view, {at(15) + 2, zoomY + 1});
  release(*view, {at(15) + 2, zoomY + 1});
  EXPECT_EQ(r.calls, Calls{"selectZoom " + idText(zoom.id)});
  EXPECT_EQ(view->zooms().front(), zoom);
}

TEST_F(GestureFixture, AMovedZoomStopsAtItsNeighbourAndKeepsItsLength) {
  const VideoZoom a = segment<VideoZoom>(10, 20), b = segment<VideoZoom>(30, 40);
  view->setZooms({a, b});
  drag(*view, {at(15), zoomY}, {at(35), zoomY}, 5, Qt::ControlModifier);
  ASSERT_EQ(r.zooms.size(), 2u);
  EXPECT_DOUBLE_EQ(r.zooms[0].start, 20);
  EXPECT_DOUBLE_EQ(r.zooms[0].end, 30);
  EXPECT_EQ(r.count("zooms final"), 1u);
  EXPECT_EQ(r.count("zooms"), 6u) << "five live reports and one final";
  EXPECT_EQ(r.finals.back(), true);
}

TEST_F(GestureFixture, EdgesStopAtTheMinimumLengthAndAtNeighbours) {
  struct Row {
    const char* name;
    double from, to;
    std::pair<double, double> expected;
  };
  // Speed-ups 10–20 and 25–30; the first one's edges are dragged with snapping off.
  const Row rows[] = {
      {"start past the end", 10, 19.9, {19.7, 20}},
      {"end into the neighbour", 20, 28, {10, 25}},
      {"end before the start", 20, 5, {10, 10.3}},
      {"start to the recording's start", 10, 0, {0, 20}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    view->setSpeeds({segment<VideoSpeed>(10, 20), segment<VideoSpeed>(25, 30)});
    r.clear();
    drag(*view, {at(row.from), speedY}, {at(row.to), speedY}, 3, Qt::ControlModifier);
    ASSERT_FALSE(r.speeds.empty());
    EXPECT_NEAR(r.speeds[0].start, row.expected.first, 1e-9);
    EXPECT_NEAR(r.speeds[0].end, row.expected.second, 1e-9);
  }
}

TEST_F(GestureFixture, MasksMoveOverEachOtherUpToTheRecordingsEnd) {
  const VideoMask a = segment<VideoMask>(10, 20), b = segment<VideoMask>(30, 40);
  view->setMasks({a, b});
  drag(*view, {at(15), 163}, {at(98), 163}, 4, Qt::ControlModifier);
  ASSERT_EQ(r.masks.size(), 2u);
  EXPECT_DOUBLE_EQ(r.masks[0].start, 90);
  EXPECT_DOUBLE_EQ(r.masks[0].end, 100);
}

TEST_F(GestureFixture, EdgesSnapWithinSixPointsUnlessCtrlIsHeld) {
  view->setMarkers({50});
  view->setZooms({segment<VideoZoom>(60, 70)});
  press(*view, {at(60), zoomY});
  dragTo(*view, {at(50.4), zoomY});
  EXPECT_EQ(view->snapGuide(), 50);
  release(*view, {at(50.4), zoomY});
  EXPECT_DOUBLE_EQ(r.zooms[0].start, 50);
  EXPECT_EQ(view->snapGuide(), std::nullopt);

  view->setZooms({segment<VideoZoom>(60, 70)});
  drag(*view, {at(60), zoomY}, {at(50.4), zoomY}, 2, Qt::ControlModifier);
  EXPECT_NEAR(r.zooms[0].start, 50.4, 1e-9);
}

TEST_F(GestureFixture, AltDragOnTheFilmstripLaysACut) {
  struct Row {
    const char* name;
    double from, to;
    std::vector<VideoCut> existing;
    std::optional<std::pair<double, double>> cut;
  };
  const Row rows[] = {
      {"forwards", 10, 12, {}, std::pair{10.0, 12.0}},
      {"backwards", 10, 8, {}, std::pair{8.0, 10.0}},
      {"too short", 10, 10.05, {}, std::nullopt},
      {"stops at a cut", 10, 14, {segment<VideoCut>(11, 13)}, std::pair{10.0, 11.0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    view->setCuts(row.existing);
    r.clear();
    press(*view, {at(row.from), filmY}, Qt::AltModifier);
    EXPECT_TRUE(r.calls.empty()) << "nothing until the pointer moves";
    std::optional<QUuid> live;
    // Out by a second first: the drag starts after 3 points of travel.
    for (double t : {row.from + 1, (row.from + row.to) / 2, row.to}) {
      dragTo(*view, {at(t), filmY}, Qt::AltModifier);
      ASSERT_TRUE(view->pendingCut());
      if (live) {
        EXPECT_EQ(view->pendingCut()->id, *live) << "one cut throughout the drag";
      }
      live = view->pendingCut()->id;
    }
    release(*view, {at(row.to), filmY}, Qt::AltModifier);
    EXPECT_FALSE(view->pendingCut());
    EXPECT_EQ(r.count("scrub"), 3u);
    if (!row.cut) {
      EXPECT_EQ(r.count("cuts"), 0u);
      continue;
    }
    ASSERT_EQ(r.cuts.size(), row.existing.size() + 1);
    EXPECT_NEAR(r.cuts.back().start, row.cut->first, 1e-9);
    EXPECT_NEAR(r.cuts.back().end, row.cut->second, 1e-9);
    EXPECT_EQ(r.cuts.back().id, *live);
    EXPECT_EQ(r.calls.back(), "selectCut " + idText(*live));
  }
}

TEST_F(GestureFixture, TrimHandlesReportAtOnceLiveAndOnceFinal) {
  view->setStart(10);
  view->setEnd(90);
  // On a waveform lane, where no lane rule takes the press.
  press(*view, {at(10) - 6, 300});
  EXPECT_EQ(r.calls, Calls{"trim 10 90"});
  dragTo(*view, {at(20) - 6, 300}, Qt::ControlModifier);
  release(*view, {at(20) - 6, 300}, Qt::ControlModifier);
  EXPECT_EQ(r.calls.back(), "trim 20 90 final");
  using Handle = VideoTimelineView::TrimHandle;
  EXPECT_EQ(r.trimHandles, std::vector<Handle>(r.calls.size(), Handle::start)) << "every report names the handle";
  r.clear();
  // The end handle cannot pass the start.
  drag(*view, {at(90) + 6, 300}, {at(5) + 6, 300}, 3, Qt::ControlModifier);
  EXPECT_EQ(r.calls.back(), "trim 10 10.1 final");
  EXPECT_EQ(r.trimHandles, std::vector<Handle>(r.calls.size(), Handle::end));
}

// The handle as drawn takes the press at every lane's height: none of the lanes adds a segment there.
TEST_F(GestureFixture, ATrimHandleIsTheHandleAlongItsWholeHeight) {
  view->setStart(10);
  view->setEnd(90);
  view->setCanHidePointer(true);
  const std::pair<const char*, QRectF> lanes[] = {
      {"zoom", view->bandRect(VideoTimelineView::zoomBand)},
      {"speed-up", view->bandRect(VideoTimelineView::speedBand)},
      {"masks", view->laneRect(Lane::masks)},
      {"pointer", view->laneRect(Lane::pointer)},
      {"keys", view->laneRect(Lane::keys)},
      {"captions", view->laneRect(Lane::captions)},
  };
  for (const auto& [name, lane] : lanes) {
    SCOPED_TRACE(name);
    r.clear();
    drag(*view, {at(10) - 6, lane.center().y()}, {at(20) - 6, lane.center().y()}, 2, Qt::ControlModifier);
    EXPECT_EQ(r.calls.front(), "trim 10 90");
    EXPECT_EQ(r.calls.back(), "trim 20 90 final");
    r.clear();
    drag(*view, {at(90) + 6, lane.center().y()}, {at(80) + 6, lane.center().y()}, 2, Qt::ControlModifier);
    EXPECT_EQ(r.calls.front(), "trim 10 90");
    EXPECT_EQ(r.calls.back(), "trim 10 80 final");
  }
}

TEST_F(GestureFixture, ACutEdgeDragShowsTheEdgeInThePlayer) {
  view->setCuts({segment<VideoCut>(30, 40)});
  drag(*view, {at(30), filmY}, {at(25), filmY}, 1, Qt::ControlModifier);
  EXPECT_EQ(r.calls, (Calls{"selectCut " + idText(view->cuts()[0].id), "scrub 25", "cuts", "cuts final"}));
}

TEST_F(GestureFixture, PressesByPlace) {
  const VideoSpeed speed = segment<VideoSpeed>(40, 50);
  VideoKeyCard card;
  card.start = 60, card.end = 62;
  view->setSpeeds({speed});
  view->setKeyCards({card});
  view->setSelectedZoom(QUuid::createUuid());
  struct Row {
    const char* name;
    QPointF point;
    Calls calls;
  };
  const Row rows[] = {
      {"ruler scrubs and clears the selection", {at(30), rulerY}, {"selectZoom none", "scrub 30"}},
      {"empty zoom lane adds", {at(30), zoomY}, {"addZoom 30"}},
      {"empty speed lane adds", {at(30), speedY}, {"addSpeed 30"}},
      {"empty masks lane adds", {at(30), 163}, {"addMask 30"}},
      {"pointer lane without hides does nothing", {at(30), 197}, {}},
      {"key card toggles", {at(61), 231}, {"toggleKey 60"}},
      {"keys lane elsewhere does nothing", {at(30), 231}, {}},
      {"waveform lane scrubs", {at(30), 300}, {"selectZoom none", "scrub 30"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    r.clear();
    press(*view, row.point);
    release(*view, row.point);
    EXPECT_EQ(r.calls, row.calls);
  }
  r.clear();
  doubleClick(*view, {at(45), speedY});
  EXPECT_EQ(r.calls.back(), "rate " + idText(speed.id) + " 4");
  view->setSpeeds({VideoSpeed{speed.id, 40, 50, 8}});
  doubleClick(*view, {at(45), speedY});
  EXPECT_EQ(r.calls.back(), "rate " + idText(speed.id) + " 1.5");
}

QStringList titles(MainUI::ActionMenu* menu) {
  QStringList list;
  for (QAction* action : menu->actions())
    list << (action->isSeparator() ? QStringLiteral("-") : action->text() + (action->isChecked() ? "*" : ""));
  return list;
}

TEST_F(GestureFixture, MenuItemsByPlace) {
  const VideoZoom zoom = segment<VideoZoom>(10, 20);
  const VideoSpeed speed{QUuid::createUuid(), 40, 50, 4};
  VideoKeyCard card;
  card.start = 60, card.end = 62;
  view->setZooms({zoom});
  view->setSpeeds({speed});
  view->setKeyCards({card});
  view->setHiddenKeys({60.0004});

  EXPECT_EQ(view->menuAt({at(30), rulerY}), nullptr);
  EXPECT_EQ(titles(view->menuAt({at(15), zoomY})), QStringList{"Delete Zoom"});
  EXPECT_EQ(r.calls, Calls{"selectZoom " + idText(zoom.id)});
  EXPECT_EQ(titles(view->menuAt({at(45), speedY})),
            (QStringList{"1.5×", "2×", "4×*", "8×", "-", "Remove Speed-Up"}));
  EXPECT_EQ(titles(view->menuAt({at(61), 231})), QStringList{"Show Keys Here"});
  EXPECT_EQ(titles(view->menuAt({at(30), filmY})),
            (QStringList{"Add Zoom Here", "Speed Up Here", "Add Mask Here", "Cut Here"}));
  view->setCanHidePointer(true);
  MainUI::ActionMenu* menu = view->menuAt({at(30), 300});
  EXPECT_EQ(titles(menu), (QStringList{"Add Zoom Here", "Speed Up Here", "Add Mask Here", "Hide Pointer Here",
                                       "Cut Here"}));
  r.clear();
  menu->actions().back()->trigger();
  EXPECT_EQ(r.calls, Calls{"addCut 30"});
  // A choice after the view is gone does nothing.
  QAction* late = view->menuAt({at(15), zoomY})->actions().front();
  QPointer<QAction> guard(late);
  late->setParent(nullptr);
  view.reset();
  if (guard) late->trigger();
  delete late;
}

TEST_F(GestureFixture, KeysGoToTheEditorFirst) {
  std::vector<int> keys;
  view->onKey = [&keys](QKeyEvent* event) {
    keys.push_back(event->key());
    return event->key() == Qt::Key_Space;
  };
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, {});
  space.setAccepted(false);
  QCoreApplication::sendEvent(view.get(), &space);
  QKeyEvent other(QEvent::KeyPress, Qt::Key_A, {});
  QCoreApplication::sendEvent(view.get(), &other);
  EXPECT_EQ(keys, (std::vector<int>{Qt::Key_Space, Qt::Key_A}));
  EXPECT_FALSE(other.isAccepted()) << "an unhandled key goes on to the parent";
}

}  // namespace
}  // namespace pictavo
