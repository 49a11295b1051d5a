#include "video/editor/editing/video_editor_keys.h"

#include "video/editor/editing/video_edit_test_host.h"
#include "video/editor/editing/video_segment_edits.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using testing::FakeEditHost;

struct FakeTransport : VideoEditorTransport {
  std::vector<QString> calls;
  std::vector<double> recordedMarkers{2.0, 7.0};

  void togglePlayback() override { calls.push_back("play"); }
  void goTo(double t) override { calls.push_back(QString("go %1").arg(t)); }
  double frameStep() const override { return 0.25; }
  std::vector<double> markers() const override { return recordedMarkers; }
  void zoomTimeline(double factor) override { calls.push_back(QString("zoom %1").arg(factor)); }
  std::vector<double> editPoints() const override { return {1, 3, 5, 9}; }
  void setTrimStartAtPlayhead() override { calls.push_back("trim start"); }
  void setTrimEndAtPlayhead() override { calls.push_back("trim end"); }
};

struct KeyCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers modifiers;
  QString text;
  bool selected;  // a zoom is selected beforehand
  bool used;
  QString call;  // the transport call, empty for none
};

// A 10 s recording trimmed to 1...9, one zoom 3...5, the playhead at 4; its edit points are 1, 3, 5 and 9.
TEST(VideoEditorKeys, KeyTable) {
  const auto none = Qt::NoModifier;
  const std::vector<KeyCase> cases = {
      {"space plays", Qt::Key_Space, none, " ", false, true, "play"},
      {"delete without selection travels on", Qt::Key_Backspace, none, {}, false, false, {}},
      {"forward delete deletes the selection", Qt::Key_Delete, none, {}, true, true, {}},
      {"escape without selection travels on", Qt::Key_Escape, none, {}, false, false, {}},
      {"escape deselects", Qt::Key_Escape, none, {}, true, true, {}},
      {"home goes to the trim start", Qt::Key_Home, none, {}, false, true, "go 1"},
      {"end goes to the trim end", Qt::Key_End, none, {}, false, true, "go 9"},
      {"left steps a frame back", Qt::Key_Left, none, {}, false, true, "go 3.75"},
      {"shift right steps a second", Qt::Key_Right, Qt::ShiftModifier, {}, false, true, "go 5"},
      {"down goes to the next edit point", Qt::Key_Down, none, {}, false, true, "go 5"},
      {"up goes to the previous edit point", Qt::Key_Up, none, {}, false, true, "go 3"},
      {"plus zooms the timeline in", Qt::Key_Plus, Qt::ShiftModifier, "+", false, true, "zoom 2"},
      {"minus zooms it out", Qt::Key_Minus, none, "-", false, true, "zoom 0.5"},
      {"apostrophe goes to the next marker", Qt::Key_Apostrophe, none, "'", false, true, "go 7"},
      {"semicolon goes to the previous marker", Qt::Key_Semicolon, none, ";", false, true, "go 2"},
      {"i sets the trim start", Qt::Key_I, none, "i", false, true, "trim start"},
      {"shift o sets the trim end", Qt::Key_O, Qt::ShiftModifier, "O", false, true, "trim end"},
      {"ctrl z is the window's", Qt::Key_Z, Qt::ControlModifier, "\x1a", false, false, {}},
      {"alt left is the window's", Qt::Key_Left, Qt::AltModifier, {}, false, false, {}},
      {"meta space is the window's", Qt::Key_Space, Qt::MetaModifier, " ", false, false, {}},
      {"an unknown letter travels on", Qt::Key_Q, none, "q", false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEditHost host;
    VideoEdit edit;
    edit.start = 1;
    edit.end = 9;
    VideoZoom zoom;
    zoom.start = 3;
    zoom.end = 5;
    edit.zooms = std::vector<VideoZoom>{zoom};
    host.start(edit);
    host.playhead = 4;
    if (c.selected) host.select(VideoSegmentKind::zoom, zoom.id);
    FakeTransport transport;
    VideoSegmentEdits edits(host);
    VideoEditorKeys keys(host, transport, edits);
    EXPECT_EQ(keys.handleKey(c.key, c.modifiers, c.text), c.used);
    EXPECT_EQ(transport.calls, c.call.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.call});
    if (c.selected && c.used) {
      EXPECT_FALSE(host.selected(VideoSegmentKind::zoom));
    }
  }
}

TEST(VideoEditorKeys, LettersEditAtThePlayhead) {
  struct Case {
    QString text;
    bool (*check)(const VideoEdit&);
  };
  const std::vector<Case> cases = {
      {"Z", [](const VideoEdit& e) { return e.zooms && e.zooms->size() == 1; }},
      {"s", [](const VideoEdit& e) { return e.speeds.size() == 1 && e.speeds[0].start == 4; }},
      {"m", [](const VideoEdit& e) { return e.masks.size() == 1 && e.masks[0].start == 4; }},
      {"x", [](const VideoEdit& e) { return e.cuts.size() == 1 && e.cuts[0].start == 4; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    FakeEditHost host;
    host.playhead = 4;
    FakeTransport transport;
    VideoSegmentEdits edits(host);
    VideoEditorKeys keys(host, transport, edits);
    EXPECT_TRUE(keys.handleKey(Qt::Key_unknown, c.text == "Z" ? Qt::ShiftModifier : Qt::NoModifier, c.text));
    EXPECT_TRUE(c.check(host.current));
    EXPECT_EQ(host.undoSteps, 1);
  }
}

TEST(VideoEditorKeys, NothingIsUsedBeforeTheRecordingLoads) {
  FakeEditHost host;
  host.loaded.reset();
  FakeTransport transport;
  VideoSegmentEdits edits(host);
  VideoEditorKeys keys(host, transport, edits);
  for (const int key : {int(Qt::Key_Space), int(Qt::Key_Home), int(Qt::Key_Down)}) {
    EXPECT_FALSE(keys.handleKey(key, Qt::NoModifier, {}));
  }
  EXPECT_FALSE(keys.handleKey(Qt::Key_Z, Qt::NoModifier, "z"));
  EXPECT_TRUE(transport.calls.empty());
}

TEST(VideoEditorKeys, JumpsWithNothingBeyondTheEnds) {
  FakeEditHost host;
  host.playhead = 10;
  FakeTransport transport;
  transport.recordedMarkers = {2};
  VideoSegmentEdits edits(host);
  VideoEditorKeys keys(host, transport, edits);
  EXPECT_TRUE(keys.handleKey(Qt::Key_Down, Qt::NoModifier, {})) << "an arrow is used even with no later point";
  EXPECT_FALSE(keys.handleKey(Qt::Key_Apostrophe, Qt::NoModifier, "'")) << "a marker key is not";
  EXPECT_TRUE(transport.calls.empty());
}

}  // namespace
}  // namespace pictavo
