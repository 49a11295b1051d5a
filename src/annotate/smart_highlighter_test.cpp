#include "annotate/smart_highlighter.h"

#include "platform/testing/event_loop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QThread>

#include <gtest/gtest.h>

// Designated initialisers leave the other options at their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace pictavo {
namespace {

AnnotationItem stroke(std::vector<QPointF> points, StrokeSize size = StrokeSize::medium) {
  return AnnotationItem(AnnotationTool::highlighter, {1, 1, 0, 1}, size, {}, {}, {.points = std::move(points)});
}

TEST(SmartHighlighter, OnlyStrokesThatRunAcrossQualify) {
  EXPECT_FALSE(SmartHighlighter::shouldSnap(stroke({{0, 0}})));
  EXPECT_FALSE(SmartHighlighter::shouldSnap(stroke({{0, 0}, {7, 0}})));
  EXPECT_FALSE(SmartHighlighter::shouldSnap(stroke({{0, 0}, {60, 40}})));
  EXPECT_TRUE(SmartHighlighter::shouldSnap(stroke({{0, 0}, {60, 20}})));
  auto already = stroke({{0, 0}, {100, 2}});
  already.highlightHeight = 20;
  EXPECT_FALSE(SmartHighlighter::shouldSnap(already));
}

TEST(SmartHighlighter, ChoosesTheNearestLineAndCoversTheWords) {
  const SmartHighlighter::Line upper{QRectF(0, 100, 300, 20), {QRectF(0, 100, 50, 20), QRectF(60, 100, 50, 20)}};
  const SmartHighlighter::Line lower{QRectF(0, 80, 300, 20), {QRectF(0, 80, 100, 20)}};
  // Median y 108: inside both bands (grown by 5), nearer the upper line's centre (110).
  auto item = stroke({{10, 104}, {40, 108}, {80, 112}});
  auto result = SmartHighlighter::snapped(item, {lower, upper});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->id, item.id);
  EXPECT_EQ(result->highlightHeight, 24);  // 20 + 2 × round(2.4)
  EXPECT_EQ(result->points, (std::vector<QPointF>{{-2, 110}, {112, 110}}));

  // Equal distances keep the line recognised first.
  const SmartHighlighter::Line a{QRectF(0, 100, 300, 20), {}};
  const SmartHighlighter::Line b{QRectF(0, 120, 300, 20), {}};
  auto between = SmartHighlighter::snapped(stroke({{10, 119}, {50, 120}, {90, 121}}), {b, a});
  ASSERT_TRUE(between);
  EXPECT_EQ(between->points[0].y(), 130);

  EXPECT_FALSE(SmartHighlighter::snapped(stroke({{10, 300}, {90, 300}}), {upper, lower}));
}

TEST(SmartHighlighter, WordCoverageAndSmallPadding) {
  // The first word is covered for 30 % of its width (left out), the second for 34 % (kept).
  const SmartHighlighter::Line line{QRectF(0, 0, 400, 4), {QRectF(0, 0, 100, 4), QRectF(200, 0, 100, 4)}};
  auto result = SmartHighlighter::snapped(stroke({{70, 2}, {234, 2}}), {line});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->points, (std::vector<QPointF>{{199, 2}, {301, 2}}));  // padding 0.48 rounds to 0, raised to 1
  EXPECT_EQ(result->highlightHeight, 6);

  // No word covered enough: the overlap of line and stroke.
  const SmartHighlighter::Line bare{QRectF(50, 0, 100, 10), {QRectF(0, 0, 400, 10)}};
  auto overlap = SmartHighlighter::snapped(stroke({{20, 5}, {120, 5}}), {bare});
  ASSERT_TRUE(overlap);
  EXPECT_EQ(overlap->points[0].x(), 50 - 1);
  EXPECT_EQ(overlap->points[1].x(), 120 + 1);
}

class FixedRecognizer final : public TextRecognizer {
 public:
  std::vector<RecognizedTextLine> answer;
  QSize seen;
  std::optional<Languages> asked;
  std::expected<std::vector<RecognizedTextLine>, QString> recognize(const QImage& image,
                                                                     const Languages& languages) override {
    seen = image.size();
    asked = languages;
    return answer;
  }
};

TEST(SmartHighlighter, SearchesAClippedRegionAndMapsBoxesBack) {
  QImage image(400, 200, QImage::Format_RGB32);  // two pixels a point
  image.fill(Qt::white);
  FixedRecognizer recognizer;
  recognizer.answer = {{QStringLiteral("x"), QRectF(0, 0.5, 1, 0.5), {QRectF(0, 0.5, 0.5, 0.5)}}};
  // Near the left edge: 80 points of margin are clipped at 0.
  const auto found = SmartHighlighter::lines(image, {200, 100}, QRectF(10, 40, 50, 10), recognizer);
  EXPECT_EQ(recognizer.seen, QSize(2 * 140, 2 * 90));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].rect, QRectF(0, 45, 140, 45));
  EXPECT_EQ(found[0].words[0], QRectF(0, 45, 70, 45));
  EXPECT_TRUE(SmartHighlighter::lines(image, {200, 100}, QRectF(500, 500, 10, 10), recognizer).empty());
}

TEST(SmartHighlighter, CompletionRunsOnceOnTheMainThread) {
  auto recognizer = std::make_shared<FixedRecognizer>();
  QImage image(200, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  int calls = 0;
  SmartHighlighter::snap(stroke({{0, 0}}), image, {200, 100}, [&](auto result) {
    ++calls;
    EXPECT_FALSE(result);
  },
                         recognizer);
  EXPECT_EQ(calls, 1);  // at once for a stroke that does not qualify

  recognizer->answer = {{QStringLiteral("x"), QRectF(0, 0, 1, 1), {}}};
  std::optional<AnnotationItem> got;
  SmartHighlighter::snap(stroke({{20, 50}, {120, 52}}), image, {200, 100}, [&](auto result) {
    ++calls;
    EXPECT_TRUE(QCoreApplication::instance()->thread() == QThread::currentThread());
    got = result;
  }, recognizer);
  QElapsedTimer timer;
  timer.start();
  while (calls < 2 && timer.elapsed() < 30'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(calls, 2);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->highlightHeight);
}

// The stroke is read in the languages the user reads, taken as it is drawn, with detection.
TEST(SmartHighlighter, SnapAsksInThePreferredLanguages) {
  TextRecognizer::setPreferredLanguages([] { return TextRecognizer::Languages{{"ja-JP", "en-US"}, true}; });
  auto recognizer = std::make_shared<FixedRecognizer>();
  QImage image(200, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  bool done = false;
  SmartHighlighter::snap(stroke({{20, 50}, {120, 52}}), image, {200, 100}, [&](auto) { done = true; }, recognizer);
  TextRecognizer::setPreferredLanguages({});
  ASSERT_TRUE(processEventsUntil([&] { return done; }));
  EXPECT_EQ(recognizer->asked, (TextRecognizer::Languages{{"ja-JP", "en-US"}, true}));
}

}  // namespace
}  // namespace pictavo
