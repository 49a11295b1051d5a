#include "capture/session/model/screenshot_canvas_model.h"

#include "capture/session/model/canvas_test_fakes.h"
#include "capture/session/model/capture_options.h"
#include "capture/session/model/selection_preset_settings.h"
#include "capture/session/model/session_settings_fixture.h"

namespace pictavo {
namespace {

const DetectedWindow editorWindow{7, QStringLiteral("Editor"), QStringLiteral("notes.txt"), QRectF(100, 100, 600, 400)};
const DetectedWindow desktopEntry{0, QStringLiteral("Desktop"), {}, QRectF(0, 0, 1440, 900)};

// A 1440 × 900 point screen at 2 pixels per point, with one window over the desktop entry.
class CanvasTest : public SessionSettingsFixture {
 protected:
  CanvasTest() { canvas_.setDelegate(&delegate_); }

  static QImage screen() {
    QImage image(2880, 1800, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
  }

  void click(QPointF p, std::uint64_t flags = 0) {
    canvas_.mouseDown({p, flags});
    canvas_.mouseUp({p, flags});
  }
  void drag(QPointF from, QPointF to, std::uint64_t flags = 0) {
    canvas_.mouseDown({from, flags});
    canvas_.mouseDragged({to, flags});
    canvas_.mouseUp({to, flags});
  }

  FakeCanvasChrome chrome_;
  RecordingCanvasDelegate delegate_;
  ScreenshotCanvasModel canvas_{screen(), {editorWindow, desktopEntry}, CaptureMode::area, settings_,
                                QSizeF(1440, 900), chrome_.chrome()};
};

TEST_F(CanvasTest, SetUpReadsScaleAndPreset) {
  EXPECT_EQ(canvas_.pixelScale(), 2);
  EXPECT_EQ(chrome_.barMode, CaptureMode::area);
  setSelectionPreset(settings_, SelectionPreset::size(400, 300));
  FakeCanvasChrome other;
  ScreenshotCanvasModel narrow(QImage(100, 10, QImage::Format_RGB32), {}, CaptureMode::window, settings_,
                               QSizeF(0, 10), other.chrome());
  EXPECT_EQ(narrow.pixelScale(), 100);  // a zero-width frame divides by 1
  EXPECT_EQ(narrow.selectionPreset(), SelectionPreset::size(400, 300));
}

TEST_F(CanvasTest, FollowsThePresetAndHintsInTheSettings) {
  EXPECT_EQ(chrome_.barPreset, QStringLiteral("free"));
  setSelectionPreset(settings_, SelectionPreset::ratio(CropRatio::wide));
  EXPECT_EQ(canvas_.selectionPreset(), SelectionPreset::ratio(CropRatio::wide));
  EXPECT_EQ(chrome_.barPreset, QStringLiteral("ratio.wide"));
  const int updates = chrome_.chromeUpdates;
  settings_.setShowCaptureHints(false);
  EXPECT_FALSE(canvas_.showsCaptureHints());
  EXPECT_EQ(chrome_.chromeUpdates, updates + 1);
  settings_.setShowCaptureHints(false);
  EXPECT_EQ(chrome_.chromeUpdates, updates + 1);
}

TEST_F(CanvasTest, ApplyingAPresetReshapesALockedAreaAndIsStored) {
  click(QPointF(300, 300));  // the editor window, 600 × 400
  canvas_.applyPreset(SelectionPreset::ratio(CropRatio::square));
  EXPECT_EQ(canvas_.selectionRect(), QRectF(155, 55, 490, 490));  // the same area and centre, on the pixel grid
  EXPECT_FALSE(canvas_.selectedWindow());
  EXPECT_EQ(pictavo::selectionPreset(settings_), SelectionPreset::ratio(CropRatio::square));
  canvas_.applyPreset(SelectionPreset::size(640, 480));
  EXPECT_EQ(canvas_.selectionRect().size(), QSizeF(640, 480));
  EXPECT_EQ(customSelectionSizes(settings_), std::vector{SelectionPreset::size(640, 480)});
  EXPECT_EQ(canvas_.sizeText(canvas_.selectionRect()), QStringLiteral("1280 × 960"));
  EXPECT_EQ(canvas_.hints().first().label, QStringLiteral("Done and copy"));
}

TEST_F(CanvasTest, DraggingCreatesAndLocksOnlyLargeEnoughAreas) {
  struct Row {
    const char* what;
    QPointF from, to;
    std::uint64_t flags;
    bool locked;
    QRectF rect;
  };
  const Row rows[] = {
      {"a plain drag", {10, 10}, {210, 110}, 0, true, {10, 10, 200, 100}},
      {"backwards", {210, 110}, {10, 10}, 0, true, {10, 10, 200, 100}},
      {"10 × 10 is kept", {10, 10}, {20, 20}, 0, true, {10, 10, 10, 10}},
      {"9 × 200 is dropped", {10, 10}, {19, 210}, 0, false, {}},
      {"shift gives a square", {10, 10}, {210, 60}, CanvasModifier::shift, true, {10, 10, 200, 200}},
      {"clamped to the screen", {1400, 800}, {1600, 1000}, 0, true, {1400, 800, 40, 100}},
      {"the top 1.5 points snap to the edge", {10, 899}, {110, 700}, 0, true, {10, 700, 100, 200}},
      {"pixel-aligned", {10.1, 10.3}, {110.2, 60.26}, 0, true, {10, 10.5, 100, 50}},
  };
  for (const auto& row : rows) {
    canvas_.unlockSelection();
    drag(row.from, row.to, row.flags);
    EXPECT_EQ(canvas_.isSelectionLocked(), row.locked) << row.what;
    EXPECT_EQ(canvas_.selectionRect(), row.rect) << row.what;
    EXPECT_TRUE(std::holds_alternative<CanvasDrag::None>(canvas_.dragMode())) << row.what;
  }
  EXPECT_TRUE(delegate_.reported().isEmpty());
}

TEST_F(CanvasTest, ClicksPickWindowsWithinTheClickRadius) {
  click(QPointF(300, 300));
  EXPECT_TRUE(canvas_.isSelectionLocked());
  EXPECT_EQ(canvas_.selectionRect(), editorWindow.frame);
  EXPECT_EQ(canvas_.selectedWindow(), editorWindow);

  canvas_.unlockSelection();
  drag(QPointF(300, 300), QPointF(304.9, 300));
  EXPECT_EQ(canvas_.selectedWindow(), editorWindow);

  canvas_.unlockSelection();
  drag(QPointF(300, 300), QPointF(305, 300));  // a drag, and too small to keep
  EXPECT_FALSE(canvas_.isSelectionLocked());
  EXPECT_EQ(canvas_.selectionRect(), QRectF());

  canvas_.unlockSelection();
  click(QPointF(1000, 800));  // only the desktop entry: its area, but no selected window
  EXPECT_TRUE(canvas_.isSelectionLocked());
  EXPECT_EQ(canvas_.selectionRect(), desktopEntry.frame);
  EXPECT_FALSE(canvas_.selectedWindow());
}

TEST_F(CanvasTest, WindowUnderThePointerByMode) {
  struct Row {
    CaptureMode mode;
    QPointF point;
    std::optional<std::uint32_t> windowID;
  };
  const Row rows[] = {
      {CaptureMode::area, {300, 300}, 7u},      {CaptureMode::area, {1000, 800}, 0u},
      {CaptureMode::window, {1000, 800}, std::nullopt}, {CaptureMode::window, {300, 300}, 7u},
      {CaptureMode::fullscreen, {300, 300}, std::nullopt}, {CaptureMode::colorPicker, {300, 300}, std::nullopt},
  };
  for (const auto& row : rows) {
    canvas_.selectMode(row.mode);
    const auto found = canvas_.window(row.point);
    EXPECT_EQ(found ? std::optional(found->windowID) : std::nullopt, row.windowID) << rawValue(row.mode).toStdString();
  }
}

TEST_F(CanvasTest, ResizingFlipsKeepsTwelvePointsAndTheRatio) {
  drag(QPointF(100, 100), QPointF(300, 200));  // (100, 100, 200, 100)
  struct Row {
    const char* what;
    QPointF handle, to;
    std::uint64_t flags;
    QRectF expected;
  };
  const Row rows[] = {
      {"middle left past the right edge flips", {100, 150}, {400, 150}, 0, {300, 100, 100, 100}},
      {"never under 12", {100, 150}, {295, 150}, 0, {295, 100, 12, 100}},
      {"top right", {300, 200}, {350, 260}, 0, {100, 100, 250, 160}},
      {"bottom centre with the ratio keeps top and left", {200, 100}, {200, 50}, CanvasModifier::shift,
       {100, 50, 300, 150}},
      {"bottom left with the ratio keeps the top right corner", {100, 100}, {0, 150}, CanvasModifier::shift,
       {0, 50, 300, 150}},
  };
  for (const auto& row : rows) {
    canvas_.mouseDown({row.handle});
    ASSERT_TRUE(std::holds_alternative<CanvasDrag::ResizingSelection>(canvas_.dragMode())) << row.what;
    canvas_.mouseDragged({row.to, row.flags});
    EXPECT_EQ(canvas_.selectionRect(), row.expected) << row.what;
    canvas_.mouseUp({row.to, row.flags});
    // Back to the start for the next row.
    canvas_.unlockSelection();
    drag(QPointF(100, 100), QPointF(300, 200));
  }
}

TEST_F(CanvasTest, MovingStaysOnScreenAndAWindowBecomesAnArea) {
  click(QPointF(300, 300));
  ASSERT_EQ(canvas_.selectedWindow(), editorWindow);
  canvas_.mouseDown({QPointF(400, 300)});
  canvas_.mouseUp({QPointF(400, 300)});
  EXPECT_EQ(canvas_.selectedWindow(), editorWindow);  // pressed and released without moving

  canvas_.mouseDown({QPointF(400, 300)});
  ASSERT_TRUE(std::holds_alternative<CanvasDrag::MovingSelection>(canvas_.dragMode()));
  canvas_.mouseDragged({QPointF(2000, -500)});
  EXPECT_EQ(canvas_.selectionRect(), QRectF(840, 0, 600, 400));
  canvas_.mouseUp({QPointF(2000, -500)});
  EXPECT_FALSE(canvas_.selectedWindow());
}

TEST_F(CanvasTest, SpaceMovesTheSelectionBeingDrawn) {
  canvas_.mouseDown({QPointF(100, 100)});
  canvas_.mouseDragged({QPointF(200, 200)});
  canvas_.setSpaceHeld(true);
  canvas_.mouseDragged({QPointF(250, 220)});
  EXPECT_EQ(canvas_.selectionRect(), QRectF(150, 120, 100, 100));
  canvas_.mouseUp({QPointF(250, 220)});
  EXPECT_FALSE(canvas_.spaceHeld());
}

TEST_F(CanvasTest, SizePresetsShowAroundThePressUntilFivePoints) {
  canvas_.setSelectionPreset(SelectionPreset::size(400, 300));
  canvas_.mouseDown({QPointF(720, 450)});
  EXPECT_EQ(canvas_.selectionRect(), QRectF(520, 300, 400, 300));
  canvas_.mouseDragged({QPointF(723, 452)});
  EXPECT_EQ(canvas_.selectionRect(), QRectF(520, 300, 400, 300));
  canvas_.mouseDragged({QPointF(723, 452), CanvasModifier::shift});  // shift: a square from the press
  EXPECT_EQ(canvas_.selectionRect(), QRectF(720, 450, 3, 3));
  canvas_.mouseUp({QPointF(721, 451)});
  EXPECT_TRUE(canvas_.isSelectionLocked());  // a click with a size preset locks the preset's rectangle
  EXPECT_EQ(canvas_.selectionRect(), QRectF(520, 300, 400, 300));
}

TEST_F(CanvasTest, CaptureOnReleaseUnlessOptionIsHeld) {
  CaptureOptions(settings_).setCaptureOnRelease(true);
  drag(QPointF(10, 10), QPointF(210, 110), CanvasModifier::option);
  EXPECT_TRUE(delegate_.reported().isEmpty());
  canvas_.unlockSelection();
  drag(QPointF(10, 10), QPointF(210, 110));
  EXPECT_EQ(delegate_.reported(), QStringList{"finish"});
  ASSERT_TRUE(delegate_.selection);
  EXPECT_EQ(delegate_.selection->logicalSize, QSizeF(200, 100));
  EXPECT_EQ(delegate_.selection->kind, CaptureKind::area);
}

TEST_F(CanvasTest, PressesThatDoNothingElse) {
  delegate_.allowsPress = false;
  canvas_.pointerMoved(QPointF(5, 5));
  canvas_.mouseDown({QPointF(300, 300)});
  EXPECT_EQ(chrome_.beeps, 1);
  EXPECT_EQ(canvas_.mouseLocation(), QPointF(5, 5));
  delegate_.allowsPress = true;

  chrome_.delayMenu = QRectF(0, 800, 100, 100);
  canvas_.mouseDown({QPointF(300, 300)});
  EXPECT_FALSE(chrome_.delayMenu);
  EXPECT_TRUE(std::holds_alternative<CanvasDrag::None>(canvas_.dragMode()));

  canvas_.beginTextEditing(0, true, std::nullopt, false, QPointF(30, 30));
  canvas_.mouseDown({QPointF(300, 300)});
  EXPECT_EQ(chrome_.textCommits, 1);
  EXPECT_TRUE(std::holds_alternative<CanvasDrag::None>(canvas_.dragMode()));
}

TEST_F(CanvasTest, ModesChangeOnlyWhileHovering) {
  canvas_.selectMode(CaptureMode::window);
  canvas_.selectMode(CaptureMode::window);
  EXPECT_EQ(delegate_.reported(), (QStringList{"didChangeMode window", "didChangeMode window"}));
  EXPECT_EQ(chrome_.barMode, CaptureMode::window);

  canvas_.cycleMode(true);
  EXPECT_EQ(canvas_.mode(), CaptureMode::area);
  canvas_.cycleMode(true);
  EXPECT_EQ(canvas_.mode(), CaptureMode::text);  // backwards from the first gives the last
  canvas_.cycleMode(false);
  EXPECT_EQ(canvas_.mode(), CaptureMode::area);

  delegate_.calls.clear();
  canvas_.mouseDown({QPointF(10, 10)});
  canvas_.selectMode(CaptureMode::window);  // while dragging
  canvas_.adoptMode(CaptureMode::window);
  canvas_.mouseDragged({QPointF(110, 110)});
  canvas_.mouseUp({QPointF(110, 110)});
  canvas_.selectMode(CaptureMode::window);  // while locked
  EXPECT_EQ(canvas_.mode(), CaptureMode::area);
  EXPECT_TRUE(delegate_.reported().isEmpty());

  canvas_.unlockSelection();
  canvas_.setInsertsImage(true);
  canvas_.selectMode(CaptureMode::window);
  EXPECT_EQ(canvas_.mode(), CaptureMode::area);
  canvas_.adoptMode(CaptureMode::window);  // another screen's choice is taken whenever hovering
  EXPECT_EQ(canvas_.mode(), CaptureMode::window);
  EXPECT_TRUE(delegate_.reported().isEmpty());
}

TEST_F(CanvasTest, WindowAndFullScreenPresses) {
  canvas_.selectMode(CaptureMode::window);
  delegate_.calls.clear();
  click(QPointF(300, 300));
  click(QPointF(1000, 800));  // only the desktop entry
  EXPECT_EQ(delegate_.reported(), QStringList{"pickWindow 7"});

  canvas_.selectMode(CaptureMode::fullscreen);
  delegate_.calls.clear();
  click(QPointF(300, 300));
  EXPECT_EQ(delegate_.reported(), QStringList{"finish"});
  EXPECT_EQ(delegate_.selection->kind, CaptureKind::fullscreen);
  EXPECT_EQ(delegate_.selection->title, QStringLiteral("Full Screen"));
}

TEST_F(CanvasTest, ConfirmationWaitsForTheFrozenImage) {
  canvas_.setLive(true);
  canvas_.awaitScreenImage(2);
  drag(QPointF(10, 10), QPointF(210, 110));
  canvas_.saveSelection();
  canvas_.pinSelection();
  EXPECT_EQ(delegate_.reported(), (QStringList{"needsLiveImage hiding", "needsLiveImage hiding"}));
  delegate_.calls.clear();
  canvas_.provideScreenImage(screen());
  EXPECT_EQ(delegate_.reported(), QStringList{"pin"});  // only the later action runs, once
  canvas_.provideScreenImage(screen());
  EXPECT_EQ(delegate_.reported(), QStringList{"pin"});
}

TEST_F(CanvasTest, LiveImageIsAskedForOnlyWhenPixelsAreNeeded) {
  canvas_.requestScreenImageIfNeeded(AnnotationTool::mosaic);
  canvas_.setLive(true);
  canvas_.awaitScreenImage(2);
  canvas_.requestScreenImageIfNeeded(AnnotationTool::brush);
  canvas_.requestScreenImageIfNeeded(AnnotationTool::blur);
  canvas_.requestScreenImageIfNeeded(AnnotationTool::mosaic);
  EXPECT_EQ(delegate_.reported(), (QStringList{"needsLiveImage showing", "needsLiveImage showing"}));
}

TEST_F(CanvasTest, FinishingRemembersTheAreaInScreenPointsOutsideFullScreen) {
  canvas_.setScreenOrigin(QPointF(-1440, 200));
  drag(QPointF(10, 10), QPointF(210, 110));
  canvas_.setFinishesWithoutBeautify(true);
  canvas_.confirmSelection();
  EXPECT_EQ(CaptureOptions(settings_).lastCaptureArea(), QRectF(-1430, 210, 200, 100));
  EXPECT_TRUE(delegate_.selection->skipsAutoBeautify);

  canvas_.pinSelection();
  EXPECT_EQ(delegate_.pinRect, QRectF(-1430, 210, 200, 100));

  canvas_.unlockSelection();
  canvas_.selectMode(CaptureMode::fullscreen);
  click(QPointF(300, 300));
  EXPECT_EQ(CaptureOptions(settings_).lastCaptureArea(), QRectF(-1430, 210, 200, 100));
}

TEST_F(CanvasTest, FailedSelectionsBeepAndReportNothing) {
  canvas_.mouseDown({QPointF(10, 10)});
  canvas_.mouseDragged({QPointF(11.5, 100)});
  canvas_.saveSelection();
  EXPECT_EQ(chrome_.beeps, 1);
  EXPECT_TRUE(delegate_.reported().isEmpty());
}

TEST_F(CanvasTest, ScrollingHandsOverTheCutAndItsArea) {
  canvas_.selectMode(CaptureMode::scrolling);
  drag(QPointF(10, 10), QPointF(210, 110));
  delegate_.calls.clear();
  canvas_.confirmSelection();
  EXPECT_EQ(delegate_.reported(), QStringList{"scrolling"});
  EXPECT_EQ(delegate_.scrollingRegion, QRectF(10, 10, 200, 100));
  EXPECT_EQ(delegate_.scrollingFirst.size(), QSize(400, 200));
}

TEST_F(CanvasTest, PreviousArea) {
  canvas_.selectPreviousArea();  // in no window
  EXPECT_EQ(chrome_.beeps, 1);
  CaptureOptions(settings_).setLastCaptureArea(QRectF(1100.2, 50, 300, 200));
  canvas_.setScreenOrigin(QPointF(1000, 0));
  EXPECT_TRUE(chrome_.lastAreaAvailable);  // the button shows once the canvas is on its screen
  canvas_.selectPreviousArea();
  EXPECT_TRUE(canvas_.isSelectionLocked());
  EXPECT_EQ(canvas_.selectionRect(), QRectF(100, 50, 300, 200));
  canvas_.selectPreviousArea();  // busy: locked
  EXPECT_EQ(chrome_.beeps, 2);

  canvas_.unlockSelection();
  CaptureOptions(settings_).setLastCaptureArea(QRectF(2435, 50, 300, 200));  // 5 points left on this screen
  canvas_.selectPreviousArea();
  EXPECT_EQ(chrome_.beeps, 3);
}

TEST_F(CanvasTest, TargetRectFollowsHoverAndPresets) {
  canvas_.pointerMoved(QPointF(300, 300));
  EXPECT_EQ(canvas_.targetRect(), editorWindow.frame);
  EXPECT_TRUE(canvas_.isTargetingWindow());
  canvas_.setSelectionPreset(SelectionPreset::size(100, 50));
  EXPECT_EQ(canvas_.targetRect(), QRectF(250, 275, 100, 50));
  EXPECT_FALSE(canvas_.isTargetingWindow());
  chrome_.chromeFrame = QRectF(200, 250, 200, 100);  // over the mode bar: no preview
  EXPECT_EQ(canvas_.targetRect(), editorWindow.frame);
  canvas_.selectMode(CaptureMode::colorPicker);
  EXPECT_EQ(canvas_.targetRect(), QRectF());
  EXPECT_EQ(canvas_.pixel(QPointF(0.4, 900)), QPoint(0, 0));
}

// The highlight morphs from the editor to the desktop; a fixed-size preview follows the pointer without lag.
TEST_F(CanvasTest, HoverMorphsTheHighlightUnlessAPresetFollowsThePointer) {
  canvas_.pointerMoved(QPointF(300, 300));
  chrome_.overlayAnimated.clear();
  canvas_.pointerMoved(QPointF(1000, 800));
  ASSERT_EQ(canvas_.hoveredWindow()->frame, desktopEntry.frame);
  EXPECT_EQ(chrome_.overlayAnimated, std::vector<bool>{true});

  canvas_.setSelectionPreset(SelectionPreset::size(100, 50));
  chrome_.overlayAnimated.clear();
  canvas_.pointerMoved(QPointF(300, 300));
  EXPECT_EQ(chrome_.overlayAnimated, std::vector<bool>{false});
}

TEST_F(CanvasTest, ResetHoverLeavesBusyCanvasesAlone) {
  drag(QPointF(10, 10), QPointF(210, 110));
  canvas_.setAnnotations({AnnotationItem(AnnotationTool::rectangle, RgbaColor{1, 0, 0, 1}, StrokeSize::small,
                                         QPointF(20, 20), QPointF(40, 40))});
  canvas_.resetHover();
  EXPECT_TRUE(canvas_.isSelectionLocked());
  canvas_.mouseDown({QPointF(100, 50)});  // inside, with annotations: never moves
  EXPECT_TRUE(std::holds_alternative<CanvasDrag::None>(canvas_.dragMode()));
  canvas_.mouseDown({QPointF(900, 700)});  // outside, with annotations: ignored
  EXPECT_TRUE(canvas_.isSelectionLocked());
  canvas_.setAnnotations({});
  canvas_.resetHover();
  EXPECT_FALSE(canvas_.isSelectionLocked());
  EXPECT_FALSE(canvas_.mouseInside());
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

AnnotationItem shape(AnnotationTool tool, QPointF start, QPointF end) {
  return AnnotationItem(tool, RgbaColor{1, 0, 0, 1}, StrokeSize::small, start, end);
}

class CanvasEditingTest : public CanvasTest {
 protected:
  CanvasEditingTest() {
    drag(QPointF(100, 100), QPointF(500, 400));
    canvas_.setAnnotations({shape(AnnotationTool::rectangle, {120, 120}, {160, 160}),
                            shape(AnnotationTool::arrow, {200, 200}, {300, 300})});
  }
  void select(std::size_t index) { canvas_.setSelectedAnnotationID(canvas_.annotations().at(index).id); }
};

TEST_F(CanvasEditingTest, StyleSettersRecordOnlyRealChanges) {
  select(1);
  canvas_.applySize(StrokeSize::small);      // the same size
  canvas_.applyFill(FillStyle::solid);       // an arrow has no fill
  canvas_.applyTextStyle(TextStyle::plain);  // nor a text style
  EXPECT_FALSE(canvas_.annotations().canUndo());
  canvas_.applyArrowStyle(ArrowStyle::double_);
  canvas_.applySize(StrokeSize::large);
  EXPECT_EQ(canvas_.annotations().at(1).arrowStyle, ArrowStyle::double_);
  EXPECT_TRUE(chrome_.canUndo);
  canvas_.undo();
  canvas_.undo();
  EXPECT_EQ(canvas_.annotations().at(1).arrowStyle, ArrowStyle::tapered);
  EXPECT_FALSE(chrome_.canUndo);
  EXPECT_TRUE(chrome_.canRedo);
  canvas_.redo();
  EXPECT_EQ(canvas_.annotations().at(1).arrowStyle, ArrowStyle::double_);

  chrome_.tool = AnnotationTool::arrow;  // with a tool chosen the selection is not restyled
  canvas_.applyColor(RgbaColor{0, 1, 0, 1});
  EXPECT_EQ(canvas_.annotations().at(1).color, (RgbaColor{1, 0, 0, 1}));
}

TEST_F(CanvasEditingTest, SizeChangeDropsACustomHighlightHeight) {
  auto marker = shape(AnnotationTool::highlighter, {120, 300}, {200, 300});
  marker.highlightHeight = 30;
  canvas_.setAnnotations({marker});
  select(0);
  canvas_.applySize(StrokeSize::large);
  EXPECT_FALSE(canvas_.annotations().at(0).highlightHeight);
}

TEST_F(CanvasEditingTest, UndoClearsASelectionThatIsGoneAndWaitsForDrags) {
  canvas_.setAnnotations({shape(AnnotationTool::rectangle, {120, 120}, {160, 160})});
  select(0);
  canvas_.duplicateSelectedAnnotation();
  const QUuid copy = *canvas_.selectedAnnotationID();
  canvas_.undo();
  EXPECT_FALSE(canvas_.selectedAnnotationID());
  canvas_.redo();
  EXPECT_FALSE(canvas_.selectedAnnotationID());  // redo does not restore it
  EXPECT_EQ(canvas_.annotations().at(1).id, copy);
  canvas_.mouseDown({QPointF(100, 100)});  // grabs a handle
  canvas_.undo();                          // not during a drag
  EXPECT_EQ(canvas_.annotations().count(), 2u);
  canvas_.mouseUp({QPointF(100, 100)});
  canvas_.undo();
  EXPECT_EQ(canvas_.annotations().count(), 1u);
}

TEST_F(CanvasEditingTest, DuplicatesDownRightOrUpLeftAtTheEdge) {
  canvas_.setAnnotations({shape(AnnotationTool::rectangle, {220, 220}, {260, 260}),
                          shape(AnnotationTool::arrow, {200, 200}, {300, 300})});
  select(0);
  canvas_.duplicateSelectedAnnotation();
  ASSERT_EQ(canvas_.annotations().count(), 3u);
  EXPECT_EQ(canvas_.annotations().at(1).startPoint, QPointF(236, 204));
  EXPECT_NE(canvas_.annotations().at(1).id, canvas_.annotations().at(0).id);
  EXPECT_EQ(chrome_.announcements, QStringList{"Duplicate"});

  canvas_.setAnnotations({shape(AnnotationTool::rectangle, {450, 300}, {495, 350})});  // at the right edge
  select(0);
  canvas_.duplicateSelectedAnnotation();
  EXPECT_EQ(canvas_.annotations().at(1).startPoint, QPointF(434, 316));

  canvas_.setSelectedAnnotationID(std::nullopt);
  canvas_.duplicateSelectedAnnotation();
  EXPECT_EQ(chrome_.beeps, 1);
}

TEST_F(CanvasEditingTest, NudgesMoveTheAnnotationOrTheEmptySelection) {
  select(0);
  canvas_.nudge(1, -1);
  canvas_.nudge(1, -1);
  EXPECT_EQ(canvas_.annotations().at(0).startPoint, QPointF(122, 118));
  canvas_.undo();
  EXPECT_EQ(canvas_.annotations().at(0).startPoint, QPointF(121, 119));  // each nudge is its own step

  canvas_.setSelectedAnnotationID(std::nullopt);
  canvas_.nudge(10, 10);  // annotations but none selected: nothing
  EXPECT_EQ(canvas_.selectionRect(), QRectF(100, 100, 400, 300));
  canvas_.setAnnotations({});
  canvas_.nudge(-200, 10);
  EXPECT_EQ(canvas_.selectionRect(), QRectF(0, 110, 400, 300));
}

TEST_F(CanvasEditingTest, DeleteIsOneStep) {
  select(1);
  canvas_.deleteSelectedAnnotation();
  EXPECT_EQ(canvas_.annotations().count(), 1u);
  EXPECT_FALSE(canvas_.selectedAnnotationID());
  canvas_.deleteSelectedAnnotation();  // nothing selected
  canvas_.undo();
  EXPECT_EQ(canvas_.annotations().count(), 2u);
  EXPECT_FALSE(canvas_.annotations().canUndo());
}

}  // namespace
}  // namespace pictavo
