#include "capture/session/model/screenshot_canvas_model.h"

#include "capture/session/model/canvas_test_fakes.h"
#include "capture/session/model/session_settings_fixture.h"

namespace pictavo {
namespace {

class CanvasToolbarTest : public SessionSettingsFixture {
 protected:
  CanvasToolbarTest() { canvas_.setDelegate(&delegate_); }

  std::unique_ptr<ScreenshotCanvasModel> freshCanvas() {
    return std::make_unique<ScreenshotCanvasModel>(QImage(200, 100, QImage::Format_RGB32), std::vector<DetectedWindow>{},
                                                   CaptureMode::area, settings_, QSizeF(100, 50), chrome_.chrome());
  }

  FakeCanvasChrome chrome_;
  RecordingCanvasDelegate delegate_;
  ScreenshotCanvasModel canvas_{QImage(200, 100, QImage::Format_RGB32), {}, CaptureMode::area, settings_,
                                QSizeF(100, 50), chrome_.chrome()};
};

TEST_F(CanvasToolbarTest, BlurRemembersItsStrengthAcrossSessions) {
  chrome_.barStrength = RedactionStrength::strong;
  canvas_.toolbarDidSelectTool(AnnotationTool::blur);
  EXPECT_EQ(chrome_.barStrength, RedactionStrength::medium);  // nothing stored yet

  chrome_.shownStyleTool = AnnotationTool::blur;
  canvas_.toolbarDidSelectOption(RedactionStrength::light);
  chrome_.barStrength = RedactionStrength::strong;
  auto later = freshCanvas();
  later->toolbarDidSelectTool(AnnotationTool::blur);
  EXPECT_EQ(chrome_.barStrength, RedactionStrength::light);
  later->toolbarDidSelectTool(AnnotationTool::mosaic);
  EXPECT_EQ(chrome_.barStrength, RedactionStrength::medium);
}

TEST_F(CanvasToolbarTest, ChoosingAToolCommitsTextAndClearsTheSelection) {
  canvas_.setAnnotations({AnnotationItem(AnnotationTool::rectangle, RgbaColor{1, 0, 0, 1}, StrokeSize::small,
                                         QPointF(10, 10), QPointF(20, 20))});
  canvas_.setSelectedAnnotationID(canvas_.annotations().at(0).id);
  canvas_.beginTextEditing(0, true, std::nullopt, false, QPointF(30, 30));
  canvas_.toolbarDidSelectTool(AnnotationTool::arrow);
  EXPECT_EQ(chrome_.textCommits, 1);
  EXPECT_FALSE(canvas_.selectedAnnotationID());
}

TEST_F(CanvasToolbarTest, LiveOverlaysAskForPixelsOnlyForRedaction) {
  canvas_.setLive(true);
  canvas_.awaitScreenImage(2);
  canvas_.toolbarDidSelectTool(AnnotationTool::arrow);
  canvas_.toolbarDidSelectTool(AnnotationTool::mosaic);
  EXPECT_EQ(delegate_.reported(), QStringList{"needsLiveImage showing"});
}

TEST_F(CanvasToolbarTest, CancelCommitsTheTextThenEnds) {
  canvas_.beginTextEditing(0, true, std::nullopt, false, QPointF(30, 30));
  canvas_.toolbarDidCancel();
  EXPECT_EQ(chrome_.textCommits, 1);
  EXPECT_EQ(delegate_.reported(), QStringList{"cancel"});
}

TEST_F(CanvasToolbarTest, SnapToTextIsStored) {
  chrome_.barStyle.snapsToText = true;
  canvas_.toolbarDidSelectOption(SnapToText{});
  EXPECT_TRUE(settings_.highlighterSnapsToText());
}

TEST_F(CanvasToolbarTest, DoneWithShiftSkipsBeautifying) {
  canvas_.mouseDown({QPointF(10, 10)});
  canvas_.mouseDragged({QPointF(60, 40)});
  canvas_.mouseUp({QPointF(60, 40)});
  canvas_.toolbarDidFinish(CanvasModifier::shift);
  ASSERT_TRUE(delegate_.selection);
  EXPECT_TRUE(delegate_.selection->skipsAutoBeautify);
  canvas_.toolbarDidFinish(0);
  EXPECT_FALSE(delegate_.selection->skipsAutoBeautify);
}

TEST_F(CanvasToolbarTest, FinishingWaitsForSpokenLabelsStillBeingTranscribed) {
  canvas_.mouseDown({QPointF(10, 10)});
  canvas_.mouseDragged({QPointF(60, 40)});
  canvas_.mouseUp({QPointF(60, 40)});
  chrome_.labelsPending = true;
  canvas_.toolbarDidPin();
  EXPECT_TRUE(delegate_.reported().isEmpty());
  chrome_.labelsPending = false;
  std::exchange(chrome_.afterLabels, nullptr)();
  EXPECT_EQ(delegate_.reported(), QStringList{"pin"});

  chrome_.labelsPending = true;
  auto gone = freshCanvas();
  gone->mouseDown({QPointF(10, 10)});
  gone->mouseDragged({QPointF(60, 40)});
  gone->mouseUp({QPointF(60, 40)});
  gone->setDelegate(&delegate_);
  gone->toolbarDidSave();
  gone.reset();
  std::exchange(chrome_.afterLabels, nullptr)();  // the canvas went meanwhile
  EXPECT_EQ(delegate_.reported(), QStringList{"pin"});
}

}  // namespace
}  // namespace pictavo
