#include "captions/caption_grouping.h"

#include "captions/caption_text.h"
#include "platform/json/json_qt.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

std::vector<CaptionWord> timed(std::initializer_list<std::tuple<const char*, double, double>> list) {
  std::vector<CaptionWord> words;
  for (auto [text, start, end] : list) words.push_back({QString::fromUtf8(text), start, end});
  return words;
}

QStringList tokensOf(int count, const QString& token) {
  QStringList out;
  for (int i = 0; i < count; ++i) out << token;
  return out;
}

TEST(CaptionGrouping, Fill) {
  const CaptionGrouping g;
  EXPECT_DOUBLE_EQ(g.fill({u"你好世界"_qs}), 0.25);
  EXPECT_DOUBLE_EQ(g.fill({QString(42, u'x')}), 1.0);
  EXPECT_DOUBLE_EQ(g.fill({"ab", "cd"}), 5.0 / 42);  // the joining space counts
}

TEST(CaptionGrouping, RowLayout) {
  const CaptionGrouping g;
  EXPECT_EQ(g.rows({}), std::vector<QStringList>{});
  EXPECT_EQ(g.rows({QString(100, u'x')}), (std::vector<QStringList>{{QString(100, u'x')}}));
  // A break after a comma beats a slightly more balanced one; after a full stop even more so.
  const QStringList comma{"aaaaaaaaaa", "bbbbbbbbbb,", "cccccccccc", "dddddddddd", "eeeeeeeeee"};
  EXPECT_EQ(g.rows(comma), (std::vector<QStringList>{comma.first(2), comma.sliced(2)}));
  const QStringList stop{"aaaaaaaaaa", "bbbbbbbbbb.", "cccccccccc", "dddddddddd", "eeeeeeeeee,", "ffff"};
  EXPECT_EQ(g.rows(stop), (std::vector<QStringList>{stop.first(2), stop.sliced(2)}));
  // Too much for two rows; three rows are filled greedily.
  EXPECT_EQ(g.rows(tokensOf(30, "word")), std::nullopt);
  CaptionGrouping three = g;
  three.maxRows = 3;
  const auto greedy = three.rows(tokensOf(20, "word"));
  ASSERT_TRUE(greedy);
  EXPECT_EQ(greedy->size(), 3u);
  for (const QStringList& row : *greedy) EXPECT_LE(three.fill(row), 1.0);
  CaptionGrouping one = g;
  one.maxRows = 1;
  EXPECT_EQ(one.rows(tokensOf(10, "word")), std::nullopt);
}

TEST(CaptionGrouping, RowsOfWideTextRespectWideCapacity) {
  const CaptionGrouping g;
  const QStringList tokens = CaptionText::tokens(QString(20, QChar(0x4E2D)));
  const auto rows = g.rows(tokens);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ(CaptionText::joined(rows->at(0)), QString(10, QChar(0x4E2D)));
}

TEST(CaptionGrouping, LinesBreakAtPausesAndGrowTheirEnds) {
  const CaptionGrouping g;
  EXPECT_TRUE(g.lines({}, 3).empty());
  const auto lines = g.lines(timed({{"Hello", 0.0, 0.4}, {"world.", 0.5, 0.9}, {"Next", 2.0, 2.3}}), 3.0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rows, QStringList{"Hello world."});
  EXPECT_DOUBLE_EQ(lines[0].start, 0.0);
  EXPECT_DOUBLE_EQ(lines[0].end, 1.3);
  EXPECT_EQ(lines[0].words, (CaptionWordRange{0, 2}));
  EXPECT_EQ(lines[1].rows, QStringList{"Next"});
  EXPECT_DOUBLE_EQ(lines[1].end, 2.8);
  // The last line ends by the duration.
  const auto clipped = g.lines(timed({{"End", 2.0, 2.3}}), 2.5);
  EXPECT_DOUBLE_EQ(clipped[0].end, 2.5);
  const auto tight = g.lines(timed({{"End", 2.49, 2.5}}), 2.5);
  EXPECT_DOUBLE_EQ(tight[0].end, 2.49 + 0.05);
}

TEST(CaptionGrouping, SentenceEndsCloseLinesOnlyOnceLongOrFullEnough) {
  const CaptionGrouping g;
  EXPECT_EQ(g.lines(timed({{"Yes.", 0.0, 0.3}, {"Then", 0.4, 0.6}}), std::nullopt).size(), 1u);
  EXPECT_EQ(g.lines(timed({{"Yes.", 0.0, 0.8}, {"Then", 0.9, 1.1}}), std::nullopt).size(), 2u);
}

TEST(CaptionGrouping, LongSpanStartsANewLine) {
  const CaptionGrouping g;
  std::vector<CaptionWord> words;
  for (int i = 0; i < 14; ++i) words.push_back({"a", i * 0.5, i * 0.5 + 0.3});  // 6.8 s in all, no pause
  const auto lines = g.lines(words, std::nullopt);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].words, (CaptionWordRange{12, 14}));
}

TEST(CaptionGrouping, FullLinesBreakAtTheLastClause) {
  const CaptionGrouping g;
  std::vector<CaptionWord> words;
  const char* texts[] = {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten,", "eleven",
                         "twelve", "thirteen", "fourteen", "fifteen", "sixteen"};
  double t = 0;
  for (const char* text : texts) words.push_back({text, t, t += 0.3});
  const auto lines = g.lines(words, std::nullopt);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].words, (CaptionWordRange{0, 10}));
  EXPECT_TRUE(lines[0].text().endsWith("ten,"));
}

TEST(CaptionGrouping, OneRowLimitKeepsLinesToOneRow) {
  CaptionGrouping g;
  g.maxRows = 1;
  std::vector<CaptionWord> words;
  double t = 0;
  for (int i = 0; i < 40; ++i) words.push_back({"word", t, t += 0.1});
  words.push_back({QString(60, u'x'), t, t + 0.1});
  for (const CaptionLine& line : g.lines(words, std::nullopt)) {
    ASSERT_EQ(line.rows.size(), 1);
    if (line.rows[0].size() <= 42) continue;
    EXPECT_EQ(line.words->upper - line.words->lower, 1);
  }
}

TEST(CaptionGrouping, RowsForTypedText) {
  const CaptionGrouping g;
  EXPECT_EQ(g.rowsForText("  "), QStringList{});
  EXPECT_EQ(g.rowsForText("Hello world"), QStringList{"Hello world"});
  const QString many = QStringList(tokensOf(30, "word")).join(u' ');
  const QStringList rows = g.rowsForText(many);
  EXPECT_GT(rows.size(), 2);  // more than the limit rather than losing words
  EXPECT_EQ(rows.join(u' '), many);
}

TEST(CaptionGrouping, LenientJson) {
  const auto read = [](const char* text) { return CaptionGrouping::fromJson(json::parse(text)); };
  CaptionGrouping expected;
  expected.pause = 0.3;
  EXPECT_EQ(read(R"({"maxRows": 9, "pause": 0.3})"), expected);
  EXPECT_EQ(read(R"({"maxCharactersPerRow": 30.5})"), CaptionGrouping{});
  EXPECT_EQ(read(R"({"maxCharactersPerRow": 30.0})").maxCharactersPerRow, 30);
  EXPECT_EQ(read(R"("wide")"), CaptionGrouping{});
  EXPECT_EQ(read(R"({"minDuration": -1, "maxDuration": "6", "maxWideCharactersPerRow": 1e30})"), CaptionGrouping{});
  CaptionGrouping custom{.maxCharactersPerRow = 30, .maxRows = 3, .pause = 1.5};
  EXPECT_EQ(CaptionGrouping::fromJson(custom.toJson()), custom);
}

}  // namespace
}  // namespace pictavo
