#include "video/editor/editing/video_segment_edits.h"

#include "foundation/widgets/feedback/toast.h"
#include "foundation/widgets/surfaces/hud_panel.h"
#include "video/editor/editing/video_edit_test_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pictavo {
namespace {

using testing::FakeEditHost;

VideoZoom zoomAt(double start, double end, bool automatic = false) {
  VideoZoom zoom;
  zoom.start = start;
  zoom.end = end;
  zoom.isAutomatic = automatic;
  return zoom;
}

VideoSpeed speedAt(double start, double end) {
  VideoSpeed speed;
  speed.start = start;
  speed.end = end;
  return speed;
}

VideoCut cutAt(double start, double end) {
  VideoCut cut;
  cut.start = start;
  cut.end = end;
  return cut;
}

struct AddCase {
  const char* name;
  VideoSegmentKind kind;
  std::vector<std::pair<double, double>> existing;
  double t;
  // The new segment's range, or none when nothing is added.
  std::optional<std::pair<double, double>> added;
  // Whether the existing first segment ends up selected instead.
  bool selectsExisting = false;
  bool atPlayhead = false;
};

void addExisting(VideoEdit& edit, VideoSegmentKind kind, double start, double end) {
  switch (kind) {
    case VideoSegmentKind::zoom:
      if (!edit.zooms) edit.zooms.emplace();
      edit.zooms->push_back(zoomAt(start, end));
      break;
    case VideoSegmentKind::speed: edit.speeds.push_back(speedAt(start, end)); break;
    case VideoSegmentKind::cut: edit.cuts.push_back(cutAt(start, end)); break;
    case VideoSegmentKind::pointerHide: edit.pointerHides.push_back({QUuid::createUuid(), start, end}); break;
    case VideoSegmentKind::mask: edit.masks.push_back(VideoMask::make(start, end)); break;
  }
}

// The (start, end) of the kind's segments in the host's edit, in order.
std::vector<std::pair<double, double>> rangesOf(const VideoEdit& edit, VideoSegmentKind kind) {
  std::vector<std::pair<double, double>> ranges;
  auto collect = [&](const auto& list) {
    for (const auto& s : list) ranges.emplace_back(s.start, s.end);
  };
  switch (kind) {
    case VideoSegmentKind::zoom: collect(edit.zooms.value_or(std::vector<VideoZoom>{})); break;
    case VideoSegmentKind::speed: collect(edit.speeds); break;
    case VideoSegmentKind::cut: collect(edit.cuts); break;
    case VideoSegmentKind::pointerHide: collect(edit.pointerHides); break;
    case VideoSegmentKind::mask: collect(edit.masks); break;
  }
  return ranges;
}

QUuid firstId(const VideoEdit& edit, VideoSegmentKind kind) {
  switch (kind) {
    case VideoSegmentKind::zoom: return edit.zooms->front().id;
    case VideoSegmentKind::speed: return edit.speeds.front().id;
    case VideoSegmentKind::cut: return edit.cuts.front().id;
    case VideoSegmentKind::pointerHide: return edit.pointerHides.front().id;
    case VideoSegmentKind::mask: return edit.masks.front().id;
  }
  return {};
}

TEST(VideoSegmentEdits, AddsFitTheGapOrSelectWhatIsThere) {
  using K = VideoSegmentKind;
  const std::vector<AddCase> cases = {
      {"zoom on an existing zoom's end selects it", K::zoom, {{2, 5}}, 5, std::nullopt, true},
      {"zoom 1 s before the next is centred as far as the gap allows", K::zoom, {{6, 8}}, 5, {{3, 6}}},
      {"zoom in a gap under 0.5 s", K::zoom, {{0, 4}, {4.4, 7}}, 4.2, std::nullopt},
      {"cut 0.05 s before the end is too short", K::cut, {}, 9.95, std::nullopt},
      {"cut 0.5 s before the end", K::cut, {}, 9.5, {{9.5, 10}}},
      {"cut is 1 s long", K::cut, {{6, 7}}, 3, {{3, 4}}},
      {"speed-up at the playhead runs to the next one 1 s ahead", K::speed, {{4, 6}}, 3, {{3, 4}}, false, true},
      {"speed-up at the playhead falls back to the fitted placement", K::speed, {{3.2, 6}, {0, 1}}, 3, {{1.2, 3.2}},
       false, true},
      {"speed-up at the playhead on a speed-up's end adds after it", K::speed, {{1, 3}}, 3, {{3, 5}}, false, true},
      {"timeline speed-up on a speed-up's end selects it", K::speed, {{1, 3}}, 3, std::nullopt, true},
      {"speed-up in a gap under 0.3 s", K::speed, {{0, 4}, {4.2, 7}}, 4.1, std::nullopt},
      {"pointer hide centred on the time", K::pointerHide, {}, 5, {{4, 6}}},
      {"mask near the start", K::mask, {}, 0.5, {{0, 3}}},
      {"mask near the end", K::mask, {}, 9.5, {{7, 10}}},
      {"mask at the playhead on the very end", K::mask, {}, 10, {{9.7, 10}}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEditHost host;
    host.playhead = c.t;
    VideoEdit edit;
    for (const auto& [start, end] : c.existing) addExisting(edit, c.kind, start, end);
    host.start(edit);
    VideoSegmentEdits edits(host);
    switch (c.kind) {
      case K::zoom: edits.addZoom(c.t); break;
      case K::speed: c.atPlayhead ? edits.speedUpAtPlayhead() : edits.addSpeed(c.t); break;
      case K::cut: edits.addCut(c.t); break;
      case K::pointerHide: edits.addPointerHide(c.t); break;
      case K::mask: c.atPlayhead ? edits.addMaskAtPlayhead() : edits.addMask(c.t); break;
    }
    const auto ranges = rangesOf(host.current, c.kind);
    if (c.selectsExisting) {
      EXPECT_EQ(host.commits, 0);
      EXPECT_EQ(host.selected(c.kind), firstId(host.current, c.kind));
      continue;
    }
    if (!c.added) {
      EXPECT_EQ(host.commits, 0);
      EXPECT_FALSE(host.selected(c.kind));
      continue;
    }
    EXPECT_EQ(host.undoSteps, 1);
    ASSERT_EQ(ranges.size(), c.existing.size() + 1);
    const auto selected = host.selected(c.kind);
    ASSERT_TRUE(selected);
    bool found = false;
    auto check = [&](const auto& list) {
      for (const auto& s : list) {
        if (s.id != *selected) continue;
        found = true;
        EXPECT_NEAR(s.start, c.added->first, 1e-9);
        EXPECT_NEAR(s.end, c.added->second, 1e-9);
      }
    };
    switch (c.kind) {
      case K::zoom: check(*host.current.zooms); break;
      case K::speed: check(host.current.speeds); break;
      case K::cut: check(host.current.cuts); break;
      case K::pointerHide: check(host.current.pointerHides); break;
      case K::mask: check(host.current.masks); break;
    }
    EXPECT_TRUE(found);
  }
}

TEST(VideoSegmentEdits, CutOnAnotherCutsEndGrowsThatCutAndSelectsNothing) {
  FakeEditHost host;
  VideoEdit edit;
  edit.cuts = {cutAt(2, 3)};
  host.start(edit);
  VideoSegmentEdits(host).addCut(3);
  ASSERT_EQ(host.current.cuts.size(), 1u);
  EXPECT_EQ(host.current.cuts[0].id, edit.cuts[0].id);
  EXPECT_DOUBLE_EQ(host.current.cuts[0].end, 4);
  EXPECT_FALSE(host.selected(VideoSegmentKind::cut));
}

TEST(VideoSegmentEdits, NewZoomFollowsThePointerOnlyWithAPointerPath) {
  for (const int samples : {0, 1, 2}) {
    SCOPED_TRACE(samples);
    FakeEditHost host;
    host.recorded.emplace();
    for (int i = 0; i < samples; ++i) host.recorded->cursor.push_back({0.1 * i, 10, 10});
    VideoSegmentEdits(host).addZoom(5);
    ASSERT_EQ(host.current.zooms->size(), 1u);
    EXPECT_EQ(host.current.zooms->front().focus.has_value(), samples < 2);
  }
}

TEST(VideoSegmentEdits, NothingIsAddedBeforeTheFileLoadsOrWhenThePointerCannotBeHidden) {
  FakeEditHost host;
  host.loaded.reset();
  VideoSegmentEdits edits(host);
  edits.addZoom(1);
  edits.addCut(1);
  edits.addSpeed(1);
  edits.speedUpAtPlayhead();
  edits.addMask(1);
  edits.addMaskAtPlayhead();
  edits.addPointerHide(1);
  host.loaded = 10;
  host.pointerDrawn = false;
  edits.addPointerHide(1);
  EXPECT_EQ(host.commits, 0);
}

// At the most masks an edit holds, adding one changes nothing and the toast says why.
TEST(VideoSegmentEdits, NoMaskIsAddedPastTheMostAnEditHolds) {
  FakeEditHost host;
  VideoEdit edit;
  for (std::size_t i = 0; i < VideoMask::maxCount; ++i) edit.masks.push_back(VideoMask::make(0.1 * double(i), 5));
  host.start(edit);
  VideoSegmentEdits edits(host);
  edits.addMask(1);
  edits.addMaskAtPlayhead();
  EXPECT_EQ(host.commits, 0);
  EXPECT_EQ(host.current.masks.size(), VideoMask::maxCount);
  ASSERT_NE(Toast::panel(), nullptr);
  EXPECT_TRUE(Toast::panel()->isVisible()) << "the refusal is said";
  Toast::hide();
}

TEST(VideoSegmentEdits, KeyCardToggleMatchesWithinHalfAMillisecond) {
  FakeEditHost host;
  VideoEdit edit;
  edit.hiddenKeys = {12.0};
  host.start(edit);
  VideoSegmentEdits edits(host);
  edits.toggleKeyCard(12.0006);
  EXPECT_EQ(host.current.hiddenKeys, (std::vector<double>{12.0, 12.0006}));
  edits.toggleKeyCard(12.0003);
  EXPECT_EQ(host.current.hiddenKeys, (std::vector<double>{12.0006}));
}

TEST(VideoSegmentEdits, ALiveDragStoresNothingUntilItsFinalReport) {
  FakeEditHost host;
  VideoEdit edit;
  edit.zooms = std::vector<VideoZoom>{zoomAt(1, 3), zoomAt(5, 8)};
  host.start(edit);
  VideoSegmentEdits edits(host);
  auto dragged = *edit.zooms;
  dragged[1].start = 2;  // onto the first: pushed behind it
  dragged[1].end = 5;
  edits.zoomsChanged(dragged, false);
  EXPECT_EQ(host.commits, 0);
  EXPECT_EQ(host.liveRefreshes, 1);
  EXPECT_DOUBLE_EQ((*host.current.zooms)[1].start, 3);
  dragged = {zoomAt(1, 9.8), zoomAt(9.6, 10)};  // less than 0.5 s would remain: gone while dragging
  edits.zoomsChanged(dragged, false);
  EXPECT_EQ(host.current.zooms->size(), 1u);
  edits.zoomsChanged(dragged, true);
  EXPECT_EQ(host.undoSteps, 1);

  edits.cutsChanged({cutAt(1, 2)}, false);
  EXPECT_EQ(host.liveRefreshes, 2) << "a cut drag re-renders nothing";
  EXPECT_NE(std::ranges::count(host.refreshes, VideoEditorRefresh::exportPane), 0);
}

TEST(VideoSegmentEdits, SpeedRatesAreClampedByTheCommit) {
  const std::vector<std::pair<double, double>> cases = {
      {50, 16}, {1.0, 1.1}, {3, 3}, {std::numeric_limits<double>::quiet_NaN(), 2}};
  for (const auto& [given, stored] : cases) {
    SCOPED_TRACE(given);
    FakeEditHost host;
    VideoEdit edit;
    edit.speeds = {speedAt(1, 3)};
    host.start(edit);
    host.select(VideoSegmentKind::speed, edit.speeds[0].id);
    VideoSegmentEdits(host).setSelectedSpeedRate(given);
    EXPECT_DOUBLE_EQ(host.current.speeds[0].rate, stored);
  }
}

TEST(VideoSegmentEdits, DeleteTakesTheFirstSelectedKindInOrder) {
  using K = VideoSegmentKind;
  const std::vector<std::pair<std::vector<K>, K>> cases = {
      {{K::zoom, K::speed, K::mask, K::pointerHide, K::cut}, K::zoom},
      {{K::speed, K::mask, K::pointerHide, K::cut}, K::speed},
      {{K::mask, K::pointerHide, K::cut}, K::mask},
      {{K::pointerHide, K::cut}, K::pointerHide},
      {{K::cut}, K::cut},
  };
  for (const auto& [selected, removed] : cases) {
    SCOPED_TRACE(static_cast<int>(removed));
    FakeEditHost host;
    VideoEdit edit;
    for (const K kind : {K::zoom, K::speed, K::cut, K::pointerHide, K::mask}) addExisting(edit, kind, 1, 3);
    host.start(edit);
    for (const K kind : selected) host.select(kind, firstId(edit, kind));
    VideoSegmentEdits edits(host);
    edits.deleteSelection();
    for (const K kind : {K::zoom, K::speed, K::cut, K::pointerHide, K::mask}) {
      EXPECT_EQ(rangesOf(host.current, kind).size(), kind == removed ? 0u : 1u);
    }
    EXPECT_FALSE(host.selected(removed));
    EXPECT_EQ(host.undoSteps, 1);
  }
  FakeEditHost idle;
  VideoSegmentEdits(idle).deleteSelection();
  EXPECT_EQ(idle.commits, 0);
}

TEST(VideoSegmentEdits, RemovingAllKeepsAnEmptyZoomListAndSkipsAnEmptyMaskList) {
  FakeEditHost host;
  VideoEdit edit;
  edit.zooms = std::vector<VideoZoom>{zoomAt(1, 3)};
  host.start(edit);
  VideoSegmentEdits edits(host);
  edits.removeAllZooms();
  ASSERT_TRUE(host.current.zooms.has_value());
  EXPECT_TRUE(host.current.zooms->empty());
  const int steps = host.undoSteps;
  edits.removeAllMasks();
  EXPECT_EQ(host.undoSteps, steps);
}

TEST(VideoSegmentEdits, SameMotionAgainChangesNothing) {
  FakeEditHost host;
  VideoEdit edit;
  edit.zooms = std::vector<VideoZoom>{zoomAt(1, 3)};
  host.start(edit);
  host.select(VideoSegmentKind::zoom, edit.zooms->front().id);
  VideoSegmentEdits edits(host);
  edits.setSelectedZoomMotion(std::nullopt);
  edits.setDefaultZoomMotion(edit.zoomMotion);
  EXPECT_EQ(host.commits, 0);
}

TEST(VideoSegmentEdits, InstantMotionMovesAnAutomaticZoomToJustBeforeItsClick) {
  FakeEditHost host;
  host.recorded.emplace();
  host.recorded->clicks = {{.t = 6.5}, {.t = 6.2}};
  VideoEdit edit;
  edit.zooms = std::vector<VideoZoom>{zoomAt(1, 5.5), zoomAt(5.6, 9, true)};
  host.start(edit);
  VideoSegmentEdits edits(host);
  const auto retimed = edits.zoomSettingMotion(*edit.zooms, 1, VideoZoomMotion::instant);
  EXPECT_NEAR(retimed.start, 5.95, 1e-9);
  EXPECT_EQ(retimed.motion, VideoZoomMotion::instant);

  // Never before the previous zoom's end.
  host.recorded->clicks = {{.t = 5.7}};
  EXPECT_NEAR(edits.zoomSettingMotion(*edit.zooms, 1, VideoZoomMotion::instant).start, 5.5, 1e-9);
}

TEST(VideoSegmentEdits, ZoomsFromClicksKeepManualZoomsAndDropOverlappingFreshOnes) {
  FakeEditHost host;
  host.loaded = 30;
  host.recorded.emplace();
  host.recorded->duration = 30;
  host.recorded->clicks = {{.t = 3, .x = 10, .y = 10}, {.t = 20, .x = 10, .y = 10}};
  VideoEdit edit;
  const VideoZoom manual = zoomAt(2, 5);
  edit.zooms = std::vector<VideoZoom>{manual, zoomAt(10, 12, true)};
  host.start(edit);
  host.select(VideoSegmentKind::zoom, manual.id);
  VideoSegmentEdits(host).makeZoomsFromClicks();
  const auto& zooms = *host.current.zooms;
  ASSERT_FALSE(zooms.empty());
  EXPECT_EQ(zooms.front(), manual);
  for (const auto& zoom : zooms) {
    if (zoom.id == manual.id) continue;
    EXPECT_TRUE(zoom.isAutomatic);
    EXPECT_GT(zoom.start, 12) << "the old automatic zoom is replaced; the click at 3 s lies in the manual one";
  }
  EXPECT_FALSE(host.selected(VideoSegmentKind::zoom));
}

TEST(VideoSegmentEdits, TypingSpeedUpWithoutTypingDoesNothing) {
  FakeEditHost host;
  host.recorded.emplace();
  VideoSegmentEdits(host).speedUpTyping();
  EXPECT_EQ(host.commits, 0);
}

TEST(VideoSegmentEdits, MaskChangesFollowTheirLiveFlag) {
  FakeEditHost host;
  VideoEdit edit;
  edit.masks = {VideoMask::make(1, 4)};
  host.start(edit);
  host.select(VideoSegmentKind::mask, edit.masks[0].id);
  VideoSegmentEdits edits(host);

  edits.setSelectedMaskAmount(std::numeric_limits<double>::infinity(), false);
  EXPECT_DOUBLE_EQ(host.current.masks[0].amount, VideoMask::defaultAmount);
  edits.setSelectedMaskAmount(1.7, true);
  EXPECT_DOUBLE_EQ(host.current.masks[0].amount, 1);
  EXPECT_EQ(host.liveRefreshes, 1);
  EXPECT_EQ(host.undoSteps, 0);

  edits.setSelectedMaskRect(QRectF(0.9, 0.9, 0.5, 0.5), false);
  EXPECT_EQ(host.current.masks[0].rect, QRectF(0.5, 0.5, 0.5, 0.5));
  edits.setSelectedMaskKind(VideoMask::Kind::pixelate);
  EXPECT_EQ(host.current.masks[0].kind, VideoMask::Kind::pixelate);
  EXPECT_EQ(host.undoSteps, 2);
}

TEST(VideoSegmentEdits, ZoomLevelDragIsOneUndoStep) {
  FakeEditHost host;
  VideoEdit edit;
  edit.zooms = std::vector<VideoZoom>{zoomAt(1, 3)};
  host.start(edit);
  host.select(VideoSegmentKind::zoom, edit.zooms->front().id);
  VideoSegmentEdits edits(host);
  for (const double scale : {2.2, 2.6, 3.0}) edits.setSelectedZoomScale(scale, false);
  EXPECT_EQ(host.undoSteps, 0);
  EXPECT_DOUBLE_EQ(host.current.zooms->front().scale, 3.0);
  edits.setSelectedZoomScale(3.0, true);
  EXPECT_EQ(host.undoSteps, 1);
}

TEST(VideoSegmentEdits, AppendedOverlappingSpeedUpIsSelectedWhereNormalisingMovedIt) {
  FakeEditHost host;
  VideoEdit edit;
  edit.speeds = {speedAt(1, 3)};
  host.start(edit);
  const VideoSpeed added = speedAt(2, 5);
  VideoSegmentEdits(host).appendSpeed(added);
  ASSERT_EQ(host.selected(VideoSegmentKind::speed), added.id);
  EXPECT_DOUBLE_EQ(host.current.speeds[1].start, 3);
}

TEST(VideoSegmentEdits, NewZoomsSlideInsideTheirGap) {
  struct Case {
    std::vector<std::pair<double, double>> taken;
    double t;
    std::optional<double> start;
  };
  const std::vector<Case> cases = {
      {{}, 5, 3.5},              // centred
      {{}, 0.5, 0},              // slides right at the start
      {{}, 9.9, 7},              // slides left at the end
      {{{0, 4}, {6, 8}}, 5, 4},  // fills a short gap
      {{{0, 4}, {4.4, 8}}, 4.2, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    FakeEditHost host;
    VideoEdit edit;
    for (const auto& [start, end] : c.taken) addExisting(edit, VideoSegmentKind::zoom, start, end);
    host.start(edit);
    VideoSegmentEdits(host).addZoom(c.t);
    if (!c.start) {
      EXPECT_EQ(host.commits, 0);
      continue;
    }
    const auto id = host.selected(VideoSegmentKind::zoom);
    ASSERT_TRUE(id);
    const auto added = std::ranges::find_if(*host.current.zooms, [&](const VideoZoom& z) { return z.id == *id; });
    ASSERT_NE(added, host.current.zooms->end());
    EXPECT_NEAR(added->start, *c.start, 1e-9);
  }
}

}  // namespace
}  // namespace pictavo
