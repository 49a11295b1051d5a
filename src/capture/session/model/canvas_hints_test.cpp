#include "capture/session/model/canvas_hints.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// The labels of the items in order, keys written as "key: label" and separators as "|".
QStringList labels(const QList<CanvasHintItem>& items) {
  QStringList out;
  for (const auto& item : items) {
    switch (item.kind) {
      case CanvasHintItem::Kind::text: out << item.label; break;
      case CanvasHintItem::Kind::key: out << item.key + ": " + item.label; break;
      case CanvasHintItem::Kind::separator: out << QStringLiteral("|"); break;
    }
  }
  return out;
}

TEST(CanvasHintsTest, FirstMatchingRowOfTheTable) {
  struct Row {
    const char* what;
    CanvasHintState state;
    QStringList expected;
  };
  CanvasHintState noWindows;
  noWindows.picksWindows = false;
  CanvasHintState onReleaseNoWindows = noWindows;
  onReleaseNoWindows.captureOnRelease = true;
  CanvasHintState typing;
  typing.editingText = true;
  typing.insertsImage = true;
  CanvasHintState inserting;
  inserting.insertsImage = true;
  CanvasHintState lockedScrolling;
  lockedScrolling.isSelectionLocked = true;
  lockedScrolling.mode = CaptureMode::scrolling;
  CanvasHintState locked;
  locked.isSelectionLocked = true;
  locked.autoBeautifies = true;
  CanvasHintState snapping = locked;
  snapping.autoBeautifies = false;
  snapping.highlighterSnapsToText = true;
  CanvasHintState copying;
  copying.mode = CaptureMode::text;
  copying.copyTextAtOnce = true;
  CanvasHintState onRelease;
  onRelease.captureOnRelease = true;
  const Row rows[] = {
      {"typing wins", typing, {"↩: New line", "ESC: Finish text"}},
      {"inserting", inserting,
       {"Select an area to insert into the editor", "Enter: Insert Screenshot", "ESC: Cancel"}},
      {"locked scrolling", lockedScrolling, {"Enter: Start scrolling capture", "ESC: Exit"}},
      {"locked",
       locked,
       {"Enter: Done and copy", "Shift+Enter: Done without Beautify", "Ctrl+S: Save", "Ctrl+Z: Undo", "Shift+Ctrl+Z: Redo",
        "Backspace: Delete selected annotation", "Double-click the selection to finish"}},
      {"locked, snapping highlighter",
       snapping,
       {"Enter: Done and copy", "Ctrl+S: Save", "Ctrl+Z: Undo", "Shift+Ctrl+Z: Redo", "Backspace: Delete selected annotation",
        "Drag along a line of text to mark it · Hold Ctrl to draw freely"}},
      {"text copied at once", copying,
       {"Select the text to copy", "Space: Move selection", "Tab: Switch mode", "ESC: Exit"}},
      {"area, capture on release",
       onRelease,
       {"Click to capture a window", "|", "Drag to capture an area", "Alt: Hold to annotate first",
        "Space: Move selection", "Shift: Square", "Tab: Switch mode", "ESC: Exit"}},
      {"area",
       CanvasHintState{},
       {"Click to select a window", "|", "Drag to select an area", "Space: Move selection", "Shift: Square",
        "Tab: Switch mode", "ESC: Exit"}},
      {"area, no windows to pick", noWindows,
       {"Drag to select an area", "Space: Move selection", "Shift: Square", "Tab: Switch mode", "ESC: Exit"}},
      {"area, capture on release, no windows to pick", onReleaseNoWindows,
       {"Drag to capture an area", "Alt: Hold to annotate first", "Space: Move selection", "Shift: Square",
        "Tab: Switch mode", "ESC: Exit"}},
  };
  for (const auto& row : rows) EXPECT_EQ(labels(canvasHints(row.state)), row.expected) << row.what;
}

}  // namespace
}  // namespace pictavo
