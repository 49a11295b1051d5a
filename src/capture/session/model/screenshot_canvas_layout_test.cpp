#include "capture/session/model/screenshot_canvas_model.h"

#include "capture/session/model/canvas_test_fakes.h"
#include "capture/session/model/selection_preset_settings.h"
#include "capture/session/model/session_settings_fixture.h"

namespace pictavo {
namespace {

// A 1440 × 900 screen; the mode bar measures 400 × 44, the hint bar 600 × 30 and the tool bar 500 × 82
// with a 400-point main bar.
class CanvasLayoutTest : public SessionSettingsFixture {
 protected:
  CanvasLayoutTest() { canvas_.setDelegate(&delegate_); }

  std::unique_ptr<ScreenshotCanvasModel> canvasIn(CaptureMode mode) {
    return std::make_unique<ScreenshotCanvasModel>(QImage(2880, 1800, QImage::Format_RGB32),
                                                   std::vector<DetectedWindow>{}, mode, settings_, QSizeF(1440, 900),
                                                   chrome_.chrome());
  }
  void lock(ScreenshotCanvasModel& canvas, QPointF from, QPointF to) {
    canvas.mouseDown({from});
    canvas.mouseDragged({to});
    canvas.mouseUp({to});
  }
  CanvasChromeLayout layout(const ScreenshotCanvasModel& canvas) const { return *canvas.chromeLayout(sizes_); }

  CanvasChromeSizes sizes_{QSizeF(400, 44), QSizeF(600, 30), QSizeF(500, 82), 400, std::nullopt};
  FakeCanvasChrome chrome_;
  RecordingCanvasDelegate delegate_;
  ScreenshotCanvasModel canvas_{QImage(2880, 1800, QImage::Format_RGB32), {}, CaptureMode::area, settings_,
                                QSizeF(1440, 900), chrome_.chrome()};
};

TEST_F(CanvasLayoutTest, TheModeBarHangsCentredUnderTheTopWhileHovering) {
  const CanvasChromeLayout hovering = layout(canvas_);
  EXPECT_FALSE(hovering.modeBarHidden);
  EXPECT_EQ(hovering.modeBarOrigin, QPointF(520, 842));
  EXPECT_EQ(hovering.modeBarMaximumWidth, 1408);
  EXPECT_EQ(hovering.hintBarOrigin, QPointF(420, 24));
  EXPECT_FALSE(hovering.hintBarHidden);
  EXPECT_FALSE(hovering.toolbar);

  sizes_.modeBar = QSizeF(401, 44);
  EXPECT_EQ(layout(canvas_).modeBarOrigin, QPointF(520, 842));  // 519.5 rounds away from zero

  canvas_.mouseDown({QPointF(100, 100)});
  EXPECT_TRUE(layout(canvas_).modeBarHidden);  // dragging
  canvas_.mouseDragged({QPointF(900, 700)});
  canvas_.mouseUp({QPointF(900, 700)});
  EXPECT_TRUE(layout(canvas_).modeBarHidden);  // locked
  EXPECT_TRUE(layout(*canvasIn(CaptureMode::colorPicker)).modeBarHidden);
  auto inserting = canvasIn(CaptureMode::area);
  inserting->setInsertsImage(true);
  EXPECT_TRUE(layout(*inserting).modeBarHidden);
}

TEST_F(CanvasLayoutTest, TheToolBarNeedsALockedSelectionOfTenByTenOutsideTextMode) {
  struct Row {
    const char* what;
    CaptureMode mode;
    QPointF from, to;
    std::optional<ToolbarPlacement> placement;
    bool scrolling = false;
  };
  const Row rows[] = {
      {"9 × 200 points", CaptureMode::scrolling, {100, 100}, {109, 300}, std::nullopt},
      {"10 × 10 points, below", CaptureMode::scrolling, {600, 400}, {610, 410}, ToolbarPlacement{{210, 310}, false},
       true},
      {"text mode", CaptureMode::text, {100, 100}, {900, 700}, std::nullopt},
      {"touching top and bottom: inside", CaptureMode::area, {100, 0}, {900, 900}, ToolbarPlacement{{500, 8}, true}},
  };
  for (const auto& row : rows) {
    auto canvas = canvasIn(row.mode);
    lock(*canvas, row.from, row.to);
    const CanvasChromeLayout placed = layout(*canvas);
    EXPECT_EQ(placed.toolbar.has_value(), row.placement.has_value()) << row.what;
    if (placed.toolbar && row.placement) {
      EXPECT_EQ(placed.toolbar->origin, row.placement->origin) << row.what;
      EXPECT_EQ(placed.toolbar->styleBarAbove, row.placement->styleBarAbove) << row.what;
      EXPECT_EQ(placed.toolbarScrollingLayout, row.scrolling) << row.what;
    }
  }
}

TEST_F(CanvasLayoutTest, TheHintBarGivesWayToTheToolBarTheEditorAndTheSetting) {
  lock(canvas_, {300, 140}, {900, 700});  // the tool bar falls over the hint bar
  EXPECT_TRUE(layout(canvas_).hintBarHidden);

  auto canvas = canvasIn(CaptureMode::area);
  lock(*canvas, {300, 300}, {900, 700});
  EXPECT_FALSE(layout(*canvas).hintBarHidden);
  canvas->beginTextEditing(0, true, std::nullopt, false, QPointF(400, 400));
  sizes_.textEditor = QRectF(600, 40, 100, 24);
  EXPECT_TRUE(layout(*canvas).hintBarHidden);
  canvas->commitTextEditing();
  EXPECT_FALSE(layout(*canvas).hintBarHidden);  // a closed editor's frame is no obstacle

  sizes_.hintBar = QSizeF(1425, 30);
  EXPECT_TRUE(layout(*canvas).hintBarHidden);  // wider than the canvas minus 16
  sizes_.hintBar = QSizeF(600, 30);
  settings_.setShowCaptureHints(false);
  EXPECT_TRUE(layout(*canvas).hintBarHidden);
}

TEST_F(CanvasLayoutTest, SelectionButtonsSitInsideTheLockedSizeChip) {
  lock(canvas_, {100, 100}, {900, 700});
  const QRectF chip = *canvas_.sizeChipFrame(canvas_.selectionRect());
  CanvasSelectionButtons buttons = layout(canvas_).selectionButtons;
  EXPECT_EQ(buttons.aspectLock, QRectF(chip.right() - 26, chip.y() + 3, 22, 20));
  EXPECT_EQ(buttons.preset, QRectF(chip.right() - 50, chip.y() + 3, 22, 20));
  EXPECT_FALSE(buttons.presetIsOn);
  EXPECT_EQ(buttons.aspectLockSymbol, QStringLiteral("lock.open"));
  EXPECT_EQ(buttons.aspectLockLabel, QStringLiteral("Lock Aspect Ratio"));

  canvas_.toggleAspectLock();
  buttons = layout(canvas_).selectionButtons;
  EXPECT_TRUE(canvas_.lockAspect());
  EXPECT_TRUE(buttons.aspectLockIsOn);
  EXPECT_EQ(buttons.aspectLockSymbol, QStringLiteral("lock"));
  EXPECT_EQ(buttons.aspectLockLabel, QStringLiteral("Unlock Aspect Ratio"));

  auto scrolling = canvasIn(CaptureMode::scrolling);
  lock(*scrolling, {100, 100}, {900, 700});
  EXPECT_TRUE(layout(*scrolling).selectionButtons.aspectLock);
  EXPECT_FALSE(layout(*scrolling).selectionButtons.preset);
  scrolling->mouseDown({QPointF(100, 100)});  // grabbing a handle keeps the selection locked
  EXPECT_TRUE(layout(*scrolling).selectionButtons.aspectLock);

  auto creating = canvasIn(CaptureMode::area);
  creating->mouseDown({QPointF(100, 100)});
  creating->mouseDragged({QPointF(300, 300)});
  EXPECT_FALSE(layout(*creating).selectionButtons.aspectLock);
  EXPECT_FALSE(layout(*creating).selectionButtons.preset);
}

TEST_F(CanvasLayoutTest, MenusOpenUnderTheirButtonsAndStayOnTheCanvas) {
  struct Row {
    const char* what;
    QRectF anchor;
    QPointF origin;
    bool underButton;
  };
  const Row rows[] = {
      {"under the button", {100, 700, 22, 20}, {100, 292}, true},
      {"above it near the bottom", {100, 200, 22, 20}, {100, 228}, false},
      {"above it, kept under the top", {100, 390, 22, 520}, {100, 496}, false},
      {"kept inside the right edge", {1300, 700, 22, 20}, {1136, 292}, true},
  };
  for (const auto& row : rows) {
    const auto placement = canvas_.sizeMenuPlacement(row.anchor, QSizeF(300, 400));
    EXPECT_EQ(placement.origin, row.origin) << row.what;
    EXPECT_EQ(placement.underButton, row.underButton) << row.what;
  }
  EXPECT_EQ(ScreenshotCanvasModel::delayMenuOrigin(QRectF(700, 850, 30, 30), QSizeF(120, 200)), QPointF(700, 640));
}

TEST_F(CanvasLayoutTest, TheSizeMenuShowsTheLockedSizeElseThePresetsOwn) {
  EXPECT_FALSE(canvas_.sizeMenuCurrentSize());
  canvas_.setSelectionPreset(SelectionPreset::ratio(CropRatio::square));
  EXPECT_FALSE(canvas_.sizeMenuCurrentSize());
  canvas_.setSelectionPreset(SelectionPreset::size(1280, 720));
  EXPECT_EQ(canvas_.sizeMenuCurrentSize(), QSizeF(1280, 720));
  canvas_.setSelectionPreset(SelectionPreset::free());
  lock(canvas_, {100, 100}, {900, 700});
  EXPECT_EQ(canvas_.sizeMenuCurrentSize(), QSizeF(800, 600));
}

TEST_F(CanvasLayoutTest, RemovingACustomSizeKeepsTheOthersInOrder) {
  const auto a = SelectionPreset::size(111, 222), b = SelectionPreset::size(333, 444),
             c = SelectionPreset::size(555, 666);
  setCustomSelectionSizes(settings_, {a, b, c});
  canvas_.removeCustomSize(b);
  EXPECT_EQ(customSelectionSizes(settings_), (std::vector<SelectionPreset>{a, c}));
  canvas_.removeCustomSize(a);
  canvas_.removeCustomSize(c);
  EXPECT_TRUE(customSelectionSizes(settings_).empty());
}

TEST_F(CanvasLayoutTest, ADelayClosesTheOverlayOnlyWhenItCountsDown) {
  chrome_.delayMenu = QRectF(700, 640, 120, 200);
  canvas_.chooseDelay(0);
  EXPECT_FALSE(chrome_.delayMenu);
  EXPECT_EQ(chrome_.barDelay, 0);
  EXPECT_TRUE(delegate_.reported().isEmpty());
  canvas_.chooseDelay(5);
  EXPECT_EQ(chrome_.barDelay, 5);
  EXPECT_EQ(delegate_.reported(), QStringList{"delay 5"});
}

}  // namespace
}  // namespace pictavo
