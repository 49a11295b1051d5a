#include "capture/session/model/screenshot_canvas_model.h"

#include "capture/session/model/canvas_test_fakes.h"
#include "capture/session/model/capture_options.h"
#include "capture/session/model/session_settings_fixture.h"

namespace pictavo {
namespace {

DetectedWindow detected(std::uint32_t id, const char* owner, const QString& title, QRectF frame) {
  return DetectedWindow{id, QString::fromUtf8(owner), title, frame};
}

// A 1440 × 900 screen at scale 2 with overlapping windows over the desktop; chips measure 100 points plus
// their trailing padding.
class CanvasFeedbackTest : public SessionSettingsFixture {
 protected:
  CanvasFeedbackTest() { canvas_.setDelegate(&delegate_); }

  std::unique_ptr<ScreenshotCanvasModel> canvasIn(CaptureMode mode, QSizeF size = QSizeF(1440, 900)) {
    return std::make_unique<ScreenshotCanvasModel>(
        QImage(int(size.width() * 2), int(size.height() * 2), QImage::Format_RGB32), windows_, mode, settings_,
        size, chrome_.chrome());
  }
  void lock(ScreenshotCanvasModel& canvas, QPointF from, QPointF to) {
    canvas.mouseDown({from});
    canvas.mouseDragged({to});
    canvas.mouseUp({to});
  }

  std::vector<DetectedWindow> windows_{
      detected(7, "Editor", QStringLiteral("notes.txt"), {100, 100, 400, 300}),
      detected(8, "Term", QStringLiteral("Term"), {300, 200, 400, 300}),
      detected(9, "Viewer", QString(), {800, 500, 300, 370}),
      detected(10, "Long", QString(70, QLatin1Char('x')), {1400, 100, 40, 100}),
      detected(0, "Desktop", QString(), {0, 0, 1440, 900}),
  };
  FakeCanvasChrome chrome_;
  RecordingCanvasDelegate delegate_;
  ScreenshotCanvasModel canvas_{QImage(2880, 1800, QImage::Format_RGB32), windows_, CaptureMode::area, settings_,
                                QSizeF(1440, 900), chrome_.chrome()};
};

TEST_F(CanvasFeedbackTest, TheWindowChipNamesWhatAClickWouldTake) {
  struct Row {
    const char* what;
    CaptureMode mode;
    QPointF pointer;
    QString title;
    QString symbol;
    QString hint;
    QRectF frame;  // the chip's
  };
  const QString full = QStringLiteral("Full Screen");
  const Row rows[] = {
      {"owner and title", CaptureMode::area, {150, 150}, QStringLiteral("Editor — notes.txt"), "macwindow",
       QStringLiteral("Click to select the window"), {100, 408, 108, 26}},
      {"the earlier of two overlapping windows", CaptureMode::window, {350, 250}, QStringLiteral("Editor — notes.txt"),
       "macwindow", QStringLiteral("Click to capture the window"), {100, 408, 108, 26}},
      {"a title equal to its owner shows once", CaptureMode::text, {650, 450}, QStringLiteral("Term"), "macwindow",
       QStringLiteral("Click to recognize text"), {300, 508, 108, 26}},
      {"a top edge 30 points below the canvas top", CaptureMode::scrolling, {900, 600},
       QStringLiteral("Viewer"), "macwindow", QStringLiteral("Click to select the window"), {808, 836, 108, 26}},
      {"a 70-character label, kept inside the right edge", CaptureMode::area, {1420, 150},
       QStringLiteral("Long — ") + QString(52, QLatin1Char('x')) + QStringLiteral("…"), "macwindow",
       QStringLiteral("Click to select the window"), {1328, 208, 108, 26}},
      {"the desktop entry", CaptureMode::area, {1300, 50}, full, "display",
       QStringLiteral("Click to select the window"), {8, 866, 108, 26}},
      {"fullscreen over a window", CaptureMode::fullscreen, {150, 150}, full, "display",
       QStringLiteral("Click to capture"), {8, 866, 108, 26}},
  };
  for (const auto& row : rows) {
    auto canvas = canvasIn(row.mode);
    canvas->pointerMoved(row.pointer);
    const auto feedback = canvas->overlayFeedback();
    ASSERT_TRUE(feedback && feedback->windowChip) << row.what;
    EXPECT_EQ(feedback->windowChip->content.title, row.title) << row.what;
    EXPECT_EQ(feedback->windowChip->content.symbol, row.symbol) << row.what;
    EXPECT_EQ(feedback->windowChip->content.hint, row.hint) << row.what;
    EXPECT_EQ(feedback->windowChip->frame, row.frame) << row.what;
    EXPECT_FALSE(feedback->sizeChip) << row.what;
    EXPECT_TRUE(feedback->frame->isHighlight) << row.what;
  }
}

TEST_F(CanvasFeedbackTest, TheWindowChipStepsAroundTheModeBar) {
  chrome_.visibleModeBar = QRectF(520, 780, 400, 100);
  windows_ = {detected(1, "A", QString(), {600, 500, 300, 250}), detected(2, "B", QString(), {600, 600, 300, 250})};
  auto canvas = canvasIn(CaptureMode::area);
  canvas->pointerMoved({700, 550});
  EXPECT_EQ(canvas->overlayFeedback()->windowChip->frame, QRectF(608, 716, 108, 26));  // inside the window
  windows_ = {windows_[1]};
  canvas = canvasIn(CaptureMode::area);
  canvas->pointerMoved({700, 650});
  EXPECT_EQ(canvas->overlayFeedback()->windowChip->frame, QRectF(608, 744, 108, 26));  // under the bar
}

TEST_F(CanvasFeedbackTest, FrameShapesFollowWhatIsTargeted) {
  auto fullscreen = canvasIn(CaptureMode::fullscreen);
  fullscreen->pointerMoved({150, 150});
  EXPECT_EQ(fullscreen->overlayFeedback()->frame, (CanvasFrameShape{{0, 0, 1440, 900}, true, false, 0}));

  canvas_.pointerMoved({150, 150});
  EXPECT_EQ(canvas_.overlayFeedback()->frame, (CanvasFrameShape{{100, 100, 400, 300}, true, false, 10}));

  auto picker = canvasIn(CaptureMode::colorPicker);
  picker->pointerMoved({150, 150});
  EXPECT_FALSE(picker->overlayFeedback()->frame);
  EXPECT_FALSE(picker->overlayFeedback()->dims);

  auto text = canvasIn(CaptureMode::text);
  text->mouseDown({QPointF(600, 600)});
  text->mouseDragged({QPointF(700, 700)});
  EXPECT_EQ(text->overlayFeedback()->frame, (CanvasFrameShape{{600, 600, 100, 100}, false, true, 0}));
  text->mouseUp({QPointF(700, 700)});
  EXPECT_FALSE(text->overlayFeedback()->frame->handles);

  canvas_.setSelectionPreset(SelectionPreset::size(1280, 720));
  canvas_.pointerMoved({720, 450});
  const auto preview = canvas_.overlayFeedback();
  EXPECT_EQ(preview->frame, (CanvasFrameShape{{80, 90, 1280, 720}, false, false, 0}));
  EXPECT_FALSE(preview->windowChip);
  EXPECT_TRUE(preview->sizeChip);
}

TEST_F(CanvasFeedbackTest, TheSizeChipLeavesRoomForItsButtons) {
  struct Row {
    const char* what;
    CaptureMode mode;
    QPointF from, to;
    QRectF chip;
  };
  const Row rows[] = {
      {"locked area: two buttons", CaptureMode::area, {100, 100}, {900, 700}, {100, 706, 154, 26}},
      {"locked scrolling: one button", CaptureMode::scrolling, {100, 100}, {900, 700}, {100, 706, 130, 26}},
      {"a top edge 30 points below the canvas top", CaptureMode::area, {100, 100}, {900, 870}, {106, 838, 154, 26}},
      {"kept 4 points inside the right edge", CaptureMode::area, {1400, 100}, {1440, 300}, {1282, 306, 154, 26}},
  };
  for (const auto& row : rows) {
    auto canvas = canvasIn(row.mode);
    lock(*canvas, row.from, row.to);
    ASSERT_TRUE(canvas->isSelectionLocked()) << row.what;
    const auto feedback = canvas->overlayFeedback();
    EXPECT_EQ(feedback->sizeChip->frame, row.chip) << row.what;
    EXPECT_EQ(feedback->sizeChip->content.detail, canvas->sizeText(canvas->selectionRect())) << row.what;
    EXPECT_FALSE(feedback->windowChip) << row.what;
  }
  canvas_.mouseDown({QPointF(100, 100)});
  canvas_.mouseDragged({QPointF(300, 200)});
  EXPECT_EQ(canvas_.overlayFeedback()->sizeChip->frame, QRectF(100, 206, 108, 26));  // no buttons yet
  EXPECT_EQ(canvas_.overlayFeedback()->sizeChip->content.detail, QStringLiteral("400 × 200"));
  EXPECT_FALSE(canvas_.sizeChipFrame(QRectF(10, 10, 1, 50)));
}

TEST_F(CanvasFeedbackTest, TheLoupeFlipsAwayFromEdgesAndBars) {
  struct Row {
    const char* what;
    QPointF pointer;
    std::optional<QRectF> hintBar, modeBar;
    QPointF origin;
  };
  const Row rows[] = {
      {"right of and below the pointer", {200, 500}, {}, {}, {226, 210}},
      {"left of it near the right edge", {1300, 500}, {}, {}, {1102, 210}},
      {"above it near the bottom edge", {200, 100}, {}, {}, {226, 116}},
      {"above it when the hint bar is below", {600, 300}, QRectF(500, 24, 440, 30), {}, {626, 316}},
      {"below when neither place fits", {200, 600}, {}, QRectF(0, 300, 1440, 400), {226, 310}},
  };
  for (const auto& row : rows) {
    chrome_.visibleHintBar = row.hintBar;
    chrome_.visibleModeBar = row.modeBar;
    canvas_.pointerMoved(row.pointer);
    const auto feedback = canvas_.overlayFeedback();
    EXPECT_EQ(feedback->loupeOrigin, row.origin) << row.what;
    EXPECT_EQ(feedback->loupePixel, canvas_.pixel(row.pointer)) << row.what;
  }
  auto low = canvasIn(CaptureMode::area, QSizeF(1440, 300));
  low->pointerMoved({200, 150});
  EXPECT_EQ(low->overlayFeedback()->loupeOrigin, QPointF(226, 166));  // the lower place would start below 8

  auto byWindow = canvasIn(CaptureMode::window);
  byWindow->pointerMoved({200, 500});
  EXPECT_FALSE(byWindow->overlayFeedback()->loupeOrigin);
}

TEST_F(CanvasFeedbackTest, TheCrosshairShowsOnlyWhileAimingWithTheSettingOn) {
  canvas_.pointerMoved({700, 450});
  EXPECT_FALSE(canvas_.overlayFeedback()->crosshair);
  CaptureOptions(settings_).setShowCrosshair(true);
  canvas_.pointerMoved({700, 450});
  EXPECT_EQ(canvas_.overlayFeedback()->crosshair, QPointF(700, 450));

  chrome_.chromeFrame = QRectF(600, 400, 200, 100);
  EXPECT_FALSE(canvas_.overlayFeedback()->crosshair);  // over a bar
  chrome_.chromeFrame = QRectF();
  lock(canvas_, {100, 100}, {900, 700});
  EXPECT_FALSE(canvas_.overlayFeedback()->crosshair);
  auto byWindow = canvasIn(CaptureMode::window);
  byWindow->pointerMoved({700, 450});
  EXPECT_FALSE(byWindow->overlayFeedback()->crosshair);
}

TEST_F(CanvasFeedbackTest, ACanvasWithoutWidthShowsAndLaysOutNothing) {
  auto empty = canvasIn(CaptureMode::area, QSizeF(0, 900));
  EXPECT_FALSE(empty->overlayFeedback());
  EXPECT_FALSE(empty->chromeLayout({}));
  empty->setSize(QSizeF(1440, 900));  // enlarged to its screen
  empty->pointerMoved({150, 150});
  EXPECT_EQ(empty->overlayFeedback()->windowChip->frame, QRectF(100, 408, 108, 26));
  EXPECT_TRUE(empty->chromeLayout({}));
}

}  // namespace
}  // namespace pictavo
