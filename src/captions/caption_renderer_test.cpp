#include "captions/caption_renderer.h"

#include "app/test_pictures.h"
#include "captions/caption_text.h"
#include "media/scene/video_time_map.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <limits>
#include <thread>

namespace pictavo {
namespace {

RecordingCaptions lone(double start = 1, double end = 2, QStringList rows = {"Hello world"}) {
  RecordingCaptions captions;
  captions.words = {{"Hello", start, start + 0.3}, {"world", start + 0.5, end - 0.2}};
  captions.lines = {{start, end, std::move(rows), CaptionWordRange{0, 2}}};
  return captions;
}

const QRectF fullHD(0, 0, 1920, 1080);

TEST(CaptionRenderer, FadesInRisingAndOut) {
  const CaptionRenderer renderer(lone());
  const CaptionStyle style;
  EXPECT_FALSE(renderer.layout(1.0, fullHD, style));  // fade-in progress 0
  const auto early = renderer.layout(1.01, fullHD, style);
  ASSERT_TRUE(early);
  EXPECT_NEAR(early->alpha, 1 - std::pow(1 - 1.0 / 15, 3), 1e-9);
  const auto rested = renderer.layout(1.5, fullHD, style);
  ASSERT_TRUE(rested);
  EXPECT_DOUBLE_EQ(rested->alpha, 1);
  EXPECT_DOUBLE_EQ(rested->fontSize, 0.042 * 1080);
  EXPECT_DOUBLE_EQ(rested->pill.y(), 76);
  EXPECT_NEAR(rested->pill.y() - early->pill.y(), std::pow(1 - 1.0 / 15, 3) * 0.3 * 45.36, 1.0);
  EXPECT_NEAR(rested->pill.center().x(), 960, 1);
  const auto late = renderer.layout(1.95, fullHD, style);
  ASSERT_TRUE(late);
  EXPECT_LT(late->alpha, 1);
  EXPECT_DOUBLE_EQ(late->pill.y(), 76);  // only the fade-in moves the pill
  EXPECT_FALSE(renderer.layout(2.0, fullHD, style));  // the end is exclusive
}

TEST(CaptionRenderer, AdjacentLinesSwitchWithoutFading) {
  RecordingCaptions captions;
  captions.lines = {{0, 1, {"first"}}, {1.03, 2, {"second"}}, {2.04, 3, {"third"}}};
  const CaptionRenderer renderer(captions);
  const auto second = renderer.layout(1.03, fullHD, CaptionStyle{});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->line, 1);
  EXPECT_DOUBLE_EQ(second->alpha, 1);
  EXPECT_DOUBLE_EQ(second->pill.y(), 76);
  EXPECT_DOUBLE_EQ(renderer.layout(1.999, fullHD, CaptionStyle{})->alpha, 1);
  // A line of 0.4 s fades over 0.1 s.
  RecordingCaptions shortLine;
  shortLine.lines = {{0, 0.4, {"short"}}};
  EXPECT_LT(CaptionRenderer(shortLine).layout(0.09, fullHD, CaptionStyle{})->alpha, 1);
  EXPECT_DOUBLE_EQ(CaptionRenderer(shortLine).layout(0.1, fullHD, CaptionStyle{})->alpha, 1);
}

TEST(CaptionRenderer, GeometryFollowsTheStyle) {
  const CaptionRenderer renderer(lone());
  const struct {
    const char* name;
    QRectF rect;
    CaptionStyle style;
    double fontSize;
    double pillY;  // of the pill's lower edge, y up; NaN to skip
  } rows[] = {
      {"portrait", QRectF(0, 0, 1080, 1920), CaptionStyle{}, 45.36, 76},
      {"size clamped", fullHD, CaptionStyle{.size = 0.2}, 0.08 * 1080, 76},
      {"on the edge", fullHD, CaptionStyle{.bottom = -0.1}, 45.36, 0},
      {"distance clamped", fullHD, CaptionStyle{.bottom = 0.9}, 45.36, 0.4 * 1080},
  };
  for (const auto& row : rows) {
    const auto laid = renderer.layout(1.5, row.rect, row.style);
    ASSERT_TRUE(laid) << row.name;
    EXPECT_DOUBLE_EQ(laid->fontSize, row.fontSize) << row.name;
    EXPECT_NEAR(laid->pill.y(), row.pillY, 0.5) << row.name;
    EXPECT_LE(laid->cornerRadius, laid->pill.height() / 2);
    for (const auto& r : laid->rows) EXPECT_TRUE(laid->pill.contains(QPointF(r.origin.x() + 1, r.origin.y())));
  }
  const auto top = renderer.layout(1.5, fullHD, CaptionStyle{.position = CaptionStyle::Position::top});
  EXPECT_DOUBLE_EQ(top->pill.y() + top->pill.height(), 1080 - 76);
  EXPECT_FALSE(renderer.layout(1.5, QRectF(0, 0, 7, 100), CaptionStyle{}));
  EXPECT_FALSE(renderer.layout(std::numeric_limits<double>::quiet_NaN(), fullHD, CaptionStyle{}));
}

TEST(CaptionRenderer, WideRowsShrinkThenTruncate) {
  const QString longRow = QString(60, u'W');
  const CaptionRenderer wide(lone(1, 2, {longRow}));
  const auto shrunk = wide.layout(1.5, QRectF(0, 0, 1920, 1080), CaptionStyle{});
  ASSERT_TRUE(shrunk);
  EXPECT_LT(shrunk->fontSize, 45.36);
  EXPECT_GE(shrunk->fontSize, 0.6 * 45.36 - 1e-9);
  const auto truncated = wide.layout(1.5, QRectF(0, 0, 600, 1080), CaptionStyle{});
  ASSERT_TRUE(truncated);
  EXPECT_TRUE(truncated->rows[0].text.endsWith(u'…'));
  EXPECT_LE(truncated->rows[0].width, 0.9 * 600 - 1.6 * truncated->fontSize + 1);
}

TEST(CaptionRenderer, ALineOfManyRowsIsDrawnWithTheRowsALineHoldsInsideTheFrame) {
  QStringList many;
  for (int i = 0; i < 10'000; ++i) many << QStringLiteral("row %1").arg(i);
  RecordingCaptions captions = lone(1, 2, many);
  captions.lines[0].words.reset();
  const CaptionRenderer renderer(captions);
  for (const CaptionStyle& style : {CaptionStyle{}, CaptionStyle{.size = 0.2}}) {
    const auto laid = renderer.layout(1.5, fullHD, style);
    ASSERT_TRUE(laid);
    ASSERT_EQ(laid->rows.size(), std::size_t(CaptionText::mostRows));
    EXPECT_EQ(laid->rows.front().text, "row 0");
    EXPECT_TRUE(fullHD.contains(laid->pill)) << "the pill stays in the frame";
  }
}

TEST(CaptionRenderer, TheMarkOfACutRowIsNotDimmedWithTheUnspokenWords) {
  const QString longWord = QString(60, u'W');
  RecordingCaptions captions;
  captions.words = {{"Hello", 1, 1.3}, {longWord, 1.5, 1.8}};
  captions.lines = {{1, 2, {QStringLiteral("Hello ") + longWord}, CaptionWordRange{0, 2}}};
  const CaptionRenderer renderer(captions);
  const QRectF area(0, 0, 600, 400);
  const auto layout = renderer.layout(1.35, area, CaptionStyle{});
  ASSERT_TRUE(layout);
  const CaptionRenderer::Row& row = layout->rows[0];
  ASSERT_TRUE(row.text.endsWith(u'…'));
  ASSERT_GT(row.unspokenFrom, 0);
  ASSERT_LT(row.unspokenFrom, row.text.size() - 1) << "the cut falls in the unspoken word";

  QImage picture(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::black);
  QPainter painter(&picture);
  renderer.draw(1.35, area, painter, CaptionStyle{});
  painter.end();
  // The brightest pixel in a strip of the row (x from, to) between its baseline and a third of the font above.
  const int baseline = int(std::lround(area.height() - row.origin.y()));
  const auto brightest = [&](double from, double to) {
    int most = 0;
    for (int y = baseline - int(layout->fontSize / 3); y <= baseline; ++y)
      for (int x = int(from); x < int(to); ++x) most = std::max(most, qGray(picture.pixel(x, y)));
    return most;
  };
  const double end = row.origin.x() + row.width;
  const double mark = layout->fontSize * 0.9;
  EXPECT_GT(brightest(end - mark, end), brightest(end - 3 * mark, end - 2 * mark) + 30);
}

TEST(CaptionRenderer, UnspokenWords) {
  RecordingCaptions captions = lone(1, 3, {"Hello", "world"});
  const CaptionRenderer renderer(captions);
  const CaptionLine& line = renderer.lines()[0];
  EXPECT_EQ(renderer.unspokenStart(line, 0.5), (CaptionRenderer::SpokenPosition{0, 0}));
  EXPECT_EQ(renderer.unspokenStart(line, 1.2), (CaptionRenderer::SpokenPosition{1, 0}));
  EXPECT_EQ(renderer.unspokenStart(line, 2.0), std::nullopt);
  const auto dimmed = renderer.layout(1.2, fullHD, CaptionStyle{});
  EXPECT_EQ(dimmed->rows[0].unspokenFrom, -1);
  EXPECT_EQ(dimmed->rows[1].unspokenFrom, 0);
  EXPECT_EQ(renderer.layout(1.2, fullHD, CaptionStyle{.highlightsWords = false})->rows[1].unspokenFrom, -1);

  captions.words[0].text = "Goodbye";  // not in the rows: all counts as spoken
  EXPECT_EQ(CaptionRenderer(captions).unspokenStart(line, 1.2), std::nullopt);
  captions.lines[0].words = CaptionWordRange{0, 5};
  EXPECT_EQ(CaptionRenderer(captions).unspokenStart(captions.lines[0], 0.5), std::nullopt);
  captions.lines[0].words.reset();
  EXPECT_EQ(CaptionRenderer(captions).unspokenStart(captions.lines[0], 0.5), std::nullopt);
}

TEST(CaptionRenderer, TimeMapLeavesCutLinesOut) {
  RecordingCaptions captions;
  captions.lines = {{1, 2, {"kept"}}, {6.5, 7.5, {"cut"}}, {10, 11, {"after"}}};
  VideoEdit edit;
  edit.cuts = {{.start = 6, .end = 8}};
  const VideoTimeMap map(edit, 20);
  const CaptionRenderer renderer(captions, &map);
  EXPECT_EQ(renderer.lines().size(), 2u);
  EXPECT_FALSE(renderer.layout(7, fullHD, CaptionStyle{}));
  EXPECT_EQ(renderer.layout(10.5, fullHD, CaptionStyle{})->line, 1);
  EXPECT_EQ(renderer.lines()[1].start, 10);  // source times stay
}

TEST(CaptionRenderer, ImageCoversThePillClippedToTheCanvas) {
  const CaptionRenderer renderer(lone());
  const auto full = renderer.image(1.5, QSizeF(1920, 1080), CaptionStyle{});
  ASSERT_TRUE(full);
  const auto laid = renderer.layout(1.5, fullHD, CaptionStyle{});
  EXPECT_TRUE(full->second.contains(laid->pill));
  EXPECT_EQ(full->first.size(), full->second.size().toSize());
  EXPECT_EQ(full->first.format(), QImage::Format_ARGB32_Premultiplied);
  // The pill's middle is the dark fill; a corner of the image is clear.
  const QPoint middle((laid->pill.center().x() - full->second.x()),
                      int(full->second.y() + full->second.height() - laid->pill.center().y()));
  EXPECT_GT(qAlpha(full->first.pixel(middle)), 180);
  EXPECT_EQ(qAlpha(full->first.pixel(0, 0)), 0);

  const auto clipped = renderer.image(1.5, QSizeF(1920, 1080), CaptionStyle{.bottom = 0});
  ASSERT_TRUE(clipped);
  EXPECT_EQ(clipped->second.y(), 0);
  EXPECT_EQ(clipped->first.height(), int(clipped->second.height()));
  EXPECT_FALSE(renderer.image(5, QSizeF(1920, 1080), CaptionStyle{}));
}

TEST(CaptionRenderer, TwoThreadsDrawTheSameImages) {
  const CaptionRenderer renderer(lone(0, 10, {"Two threads", "at once"}));
  std::vector<QImage> expected;
  for (int i = 0; i < 20; ++i) expected.push_back(renderer.image(0.2 + i * 0.4, QSizeF(1280, 720), CaptionStyle{})->first);
  std::vector<QImage> a(20), b(20);
  const auto run = [&](std::vector<QImage>& out) {
    for (int i = 0; i < 20; ++i) out[std::size_t(i)] = renderer.image(0.2 + i * 0.4, QSizeF(1280, 720), CaptionStyle{})->first;
  };
  std::thread first(run, std::ref(a)), second(run, std::ref(b));
  first.join();
  second.join();
  EXPECT_EQ(a, expected);
  EXPECT_EQ(b, expected);
}

TEST(CaptionRenderer, Pictures) {
  RecordingCaptions captions;
  captions.words = {{"Captions", 0, 0.5}, {"from", 0.6, 0.8}, {"your", 0.9, 1.1}, {"own", 1.2, 1.4},
                    {"voice,", 1.5, 1.9}, {"drawn", 2.5, 2.8}, {"into", 2.9, 3.1}, {"the", 3.2, 3.3}, {"video.", 3.4, 3.9}};
  captions.lines = {{0, 4.5, {"Captions from your own voice,", "drawn into the video."}, CaptionWordRange{0, 9}}};
  const CaptionRenderer renderer(captions);
  for (auto appearance : {CaptionStyle::Appearance::dark, CaptionStyle::Appearance::light}) {
    QImage frame(1280, 720, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&frame);
    QLinearGradient sky(0, 0, 1280, 720);
    sky.setColorAt(0, QColor(0x3A, 0x6E, 0xA5));
    sky.setColorAt(1, QColor(0xE8, 0xC1, 0x7A));
    painter.fillRect(frame.rect(), sky);
    renderer.draw(2.6, QRectF(frame.rect()), painter, CaptionStyle{.appearance = appearance});
    painter.end();
    const QString name = QStringLiteral("caption-pill-%1.png").arg(rawValue(appearance));
    ASSERT_TRUE(frame.save(testing::picturePath(name))) << name.toStdString();
  }
}

}  // namespace
}  // namespace pictavo
