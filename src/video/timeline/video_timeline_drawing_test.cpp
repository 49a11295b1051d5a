// Pixel probes of the timeline's drawing and its accessibility elements, through the view's own state.
#include "video/timeline/video_timeline_view.h"

#include "foundation/theme/theme.h"
#include "video/timeline/timeline_element.h"
#include "video/timeline/timeline_test_support.h"
#include "video/timeline/video_editor_style.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace timelinetest;
using Lane = VideoTimelineView::OptionalLane;
using Calls = std::vector<std::string>;

QImage shot(VideoTimelineView& view) {
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(VideoEditorStyle::background());
  view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

int distance(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

TEST(TimelineDrawing, PlayheadTrimShadeAndCutShading) {
  auto view = makeView();
  view->setStart(20);
  view->setEnd(80);
  view->setPlayhead(50);
  view->setCuts({segment<VideoCut>(60, 70)});
  const QImage image = shot(*view);
  EXPECT_LT(distance(image.pixelColor(int(at(50)), 150), VideoEditorStyle::playhead()), 30);
  EXPECT_LT(distance(image.pixelColor(int(at(50)), 18), VideoEditorStyle::playhead()), 30) << "the playhead's head";
  // Left of the kept range the lanes are shaded darker than inside it.
  EXPECT_LT(image.pixelColor(int(at(10)), 64).lightness(), image.pixelColor(int(at(30)), 64).lightness());
  // A cut tints the filmstrip and the lanes red.
  const QColor cut = image.pixelColor(int(at(63)) + 1, 100);
  const QColor plain = image.pixelColor(int(at(40)), 100);
  EXPECT_GT(cut.red() - cut.blue(), plain.red() - plain.blue() + 20);
  EXPECT_LT(distance(image.pixelColor(int(at(60)), 300), VideoEditorStyle::cutAccent()), 30) << "the cut's edge";
}

TEST(TimelineDrawing, WaveformBarsAreDimmedWhenMutedOrSpedUp) {
  auto view = makeView();
  view->setHiddenLanes({Lane::system});
  view->setHasMicrophone(true);
  view->setMicrophone(std::vector<float>(1000, 1.0f));
  view->setSpeeds({segment<VideoSpeed>(60, 80)});
  const QRectF lane = view->laneRect(Lane::microphone);
  const auto barColor = [&](double t) {
    const QImage image = shot(*view);
    // Bars are 2 points wide on a 3-point pitch from the lane's inner left edge.
    const int x0 = int(lane.left() + 4);
    const int bar = (int(at(t)) - x0) / 3 * 3 + x0;
    return image.pixelColor(bar, int(lane.center().y()));
  };
  const QColor bright = VideoEditorStyle::dark(Theme::accentText());
  const QColor dim = VideoEditorStyle::dark(Theme::separatorStrong());
  EXPECT_LT(distance(barColor(30), bright), 30);
  EXPECT_LT(distance(barColor(70), dim), 30);
  view->setMutesMicrophone(true);
  EXPECT_LT(distance(barColor(30), dim), 30);
}

TEST(TimelineDrawing, APlaceholderStaysBetweenTheTrimHandles) {
  const QFontMetricsF metrics(Theme::font(11));
  const QString note = QStringLiteral("Click to speed up a part");
  const QRectF lane(12, 116, 600, 28);
  struct Case {
    const char* name;
    double keptLeft, keptRight;
    bool whole;
  };
  for (const Case& c : {Case{"untrimmed", 12, 612, true}, Case{"end trimmed into the text", 12, 90, false},
                        Case{"start trimmed", 200, 612, true}, Case{"a sliver kept", 300, 320, false}}) {
    SCOPED_TRACE(c.name);
    const auto [text, placed] = VideoTimelineView::placedNote(note, metrics, lane, c.keptLeft, c.keptRight);
    EXPECT_EQ(text == note, c.whole) << text.toStdString();
    if (text.isEmpty()) continue;
    // Clear of the start handle (left of the kept span) and of the end handle (right of it).
    EXPECT_GE(placed.left(), c.keptLeft);
    EXPECT_LE(placed.right(), c.keptRight);
  }
}

// Whether `pixel` is nearer to `expected` than to `other`.
bool nearer(QColor pixel, QColor expected, QColor other) { return distance(pixel, expected) < distance(pixel, other); }

TEST(TimelineDrawing, SegmentLanesShowTheirSegmentsLabelsRowsAndTheCurrentCaption) {
  auto view = makeView();
  view->setHiddenLanes({});
  const VideoZoom selected = segment<VideoZoom>(60, 80);
  view->setZooms({segment<VideoZoom>(20, 40), selected});
  view->setSelectedZoom(selected.id);
  view->setMasks({segment<VideoMask>(20, 50), segment<VideoMask>(30, 60)});
  view->setCaptionLines({{10, 20, {"One"}}, {40, 50, {"Two"}}});
  view->setPlayhead(45);
  const QImage image = shot(*view);

  // Zooms: a plain and a selected fill, each with its label drawn in white inside it.
  const QRectF zoomLane = view->bandRect(VideoTimelineView::zoomBand);
  const int zy = int(zoomLane.top() + 5);
  EXPECT_TRUE(nearer(image.pixelColor(int(at(25)), zy), VideoEditorStyle::zoomFill(), VideoEditorStyle::zoomSelected()));
  EXPECT_TRUE(nearer(image.pixelColor(int(at(75)), zy), VideoEditorStyle::zoomSelected(), VideoEditorStyle::zoomFill()));
  const auto whitest = [&](double from, double to, const QRectF& lane) {
    int most = 0;
    for (int x = int(at(from)); x < int(at(to)); ++x)
      for (int y = int(lane.top() + 4); y < int(lane.bottom() - 4); ++y) most = std::max(most, qGray(image.pixel(x, y)));
    return most;
  };
  EXPECT_GT(whitest(22, 38, zoomLane), 200) << "the zoom's label";

  // Masks that overlap stack in two rows: both rows are filled where both run, only the first before that.
  const QRectF maskLane = view->laneRect(Lane::masks);
  const double rowHeight = ((maskLane.height() - 4) - 2) / 2;
  const int firstRow = int(maskLane.top() + 2 + rowHeight / 2), secondRow = int(maskLane.top() + 4 + rowHeight * 1.5);
  const QColor track = VideoEditorStyle::track();
  EXPECT_TRUE(nearer(image.pixelColor(int(at(40)), firstRow), VideoEditorStyle::maskFill(), track));
  EXPECT_TRUE(nearer(image.pixelColor(int(at(40)), secondRow), VideoEditorStyle::maskFill(), track));
  EXPECT_TRUE(nearer(image.pixelColor(int(at(25)), secondRow), track, VideoEditorStyle::maskFill()));

  // The caption under the playhead is drawn as the current one.
  const QRectF captionLane = view->laneRect(Lane::captions);
  const int cy = int(captionLane.top() + 5);
  EXPECT_TRUE(nearer(image.pixelColor(int(at(42)), cy), VideoEditorStyle::captionCurrent(), VideoEditorStyle::captionFill()));
  EXPECT_TRUE(nearer(image.pixelColor(int(at(12)), cy), VideoEditorStyle::captionFill(), VideoEditorStyle::captionCurrent()));
}

// Lines far shorter than a pixel (a long transcript zoomed out) show as one band where they run, with the
// current one on it, and the track where none does.
TEST(TimelineDrawing, CaptionLinesTooShortToTellApartShowAsABand) {
  auto view = makeView();
  std::vector<CaptionLine> lines;
  for (int i = 0; i < 1000; ++i) lines.push_back({10 + i * 0.01, 10 + i * 0.01 + 0.008, {"Word"}, std::nullopt});
  lines.push_back({40, 50, {"Two"}, std::nullopt});
  view->setCaptionLines(lines);
  view->setPlayhead(15.003);
  const QImage image = shot(*view);
  const QRectF captionLane = view->laneRect(Lane::captions);
  const int cy = int(captionLane.center().y());
  const QColor track = VideoEditorStyle::track();
  for (double t : {11.0, 14.0, 18.0})
    EXPECT_TRUE(nearer(image.pixelColor(int(at(t)), cy), VideoEditorStyle::captionFill(), track)) << t;
  EXPECT_TRUE(nearer(image.pixelColor(int(at(15.003)), cy), VideoEditorStyle::captionCurrent(), track));
  EXPECT_TRUE(nearer(image.pixelColor(int(at(30)), cy), track, VideoEditorStyle::captionFill()));
  EXPECT_TRUE(nearer(image.pixelColor(int(at(45)), cy), VideoEditorStyle::captionFill(), track));
}

TEST(TimelineDrawing, TheSnapGuideShowsOnlyDuringADrag) {
  auto view = makeView();
  view->setMarkers({50});
  view->setZooms({segment<VideoZoom>(60, 70)});
  press(*view, {at(60), 95});
  dragTo(*view, {at(50.4), 95});
  ASSERT_EQ(view->snapGuide(), 50);
  // A 1-point line centred on x(50): half of it on each of two pixels.
  const auto nearestToGuide = [&] {
    const QImage image = shot(*view);
    int best = 1000;
    for (int x = int(at(50)) - 2; x <= int(at(50)) + 2; ++x)
      best = std::min(best, distance(image.pixelColor(x, 60), VideoEditorStyle::snapGuide()));
    return best;
  };
  const int during = nearestToGuide();
  release(*view, {at(50.4), 95});
  EXPECT_LT(during, nearestToGuide() - 100);
}

TEST(TimelineAccessibility, ElementsFollowTheEditAndActLikeThePointer) {
  auto view = makeView();
  Reports r;
  record(*view, r);
  EXPECT_EQ(view->accessibilityChildren().size(), 2u);
  view->setDuration(0);
  EXPECT_TRUE(view->accessibilityChildren().empty());
  view->setDuration(100);
  view->setStart(0);
  view->setEnd(100);

  const VideoZoom zoom = segment<VideoZoom>(10, 20);
  const VideoSpeed speed{QUuid::createUuid(), 30, 40, 2};
  VideoKeyCard card;
  card.start = 50, card.end = 52, card.steps = {{50, QStringLiteral("⌃C")}};
  view->setZooms({zoom});
  view->setSpeeds({speed});
  view->setCuts({segment<VideoCut>(60, 62)});
  view->setKeyCards({card});
  view->setHiddenKeys({50.0004});
  const std::vector<TimelineElement*> children = view->accessibilityChildren();
  ASSERT_EQ(children.size(), 6u);
  TimelineElement& start = *children[0];
  TimelineElement& zoomElement = *children[2];
  TimelineElement& speedElement = *children[3];
  TimelineElement& keyElement = *children[4];
  TimelineElement& cutElement = *children[5];
  EXPECT_EQ(start.role(), QAccessible::Slider);
  EXPECT_EQ(start.text(QAccessible::Name), QStringLiteral("Trim Start"));
  EXPECT_EQ(start.frame, QRectF(0, 26, 12, 330));
  EXPECT_EQ(zoomElement.text(QAccessible::Name), QStringLiteral("Zoom 2×"));
  EXPECT_EQ(zoomElement.frame, QRectF(112, 84, 100, 24));
  EXPECT_EQ(speedElement.text(QAccessible::Value), QStringLiteral("2×, 00:30.0 – 00:40.0"));
  EXPECT_EQ(keyElement.text(QAccessible::Value), QStringLiteral("00:50.0, Hidden"));
  EXPECT_EQ(keyElement.text(QAccessible::Help), QStringLiteral("Shows these keys in the video again"));
  EXPECT_EQ(cutElement.frame, QRectF(612, 26, 20, 50));

  // Selecting changes the value in place; moving keeps the objects.
  view->setSelectedCut(view->cuts()[0].id);
  EXPECT_TRUE(cutElement.text(QAccessible::Value).endsWith(QStringLiteral(", Selected")));
  view->setZooms({segment<VideoZoom>(12, 22)});
  EXPECT_EQ(view->accessibilityChildren()[2], &zoomElement);

  EXPECT_TRUE(start.performDecrement());
  EXPECT_TRUE(speedElement.performIncrement());
  EXPECT_TRUE(speedElement.performDecrement());
  EXPECT_TRUE(keyElement.performPress());
  EXPECT_EQ(r.calls, (Calls{"trim 0 100 final", "rate " + idText(speed.id) + " 4", "rate " + idText(speed.id) + " 1.5",
                            "toggleKey 50"}));

  // Hidden lanes take their elements out.
  view->setHiddenLanes({Lane::keys});
  EXPECT_EQ(view->accessibilityChildren().size(), 5u);
}

}  // namespace
}  // namespace pictavo
