#include "captions/caption_text.h"

#include "captions/caption_grouping.h"

#include <gtest/gtest.h>

#include <limits>

#include <time.h>

namespace pictavo {
namespace {

using CaptionText::CharacterClass;

TEST(CaptionText, Joining) {
  const std::pair<QStringList, QString> rows[] = {
      {{"Hello", ","}, "Hello,"},
      {{"(", "aside", ")"}, "(aside)"},
      {{u"你"_qs, u"好"_qs}, u"你好"_qs},
      {{"A", u"你"_qs}, u"A 你"_qs},
      {{"a", "", "b"}, "a b"},
      {{}, ""},
      {{u"e\u0301"_qs, "x"}, u"e\u0301 x"_qs},
  };
  for (const auto& [elements, expected] : rows) EXPECT_EQ(CaptionText::joined(elements), expected) << expected.toStdString();
}

double threadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A harness with a limit, not a timing: one line of 10,000 rows (a 130 KB captions file does it) took minutes
// of processor time when each row split all the text joined before it into characters.
TEST(CaptionText, JoiningALineOfTenThousandRowsCostsTimeInProportionToItsText) {
  QStringList rows;
  QString expected;
  for (int i = 0; i < 10'000; ++i) {
    rows << QStringLiteral("row %1").arg(i);
    expected += (i ? QStringLiteral(" ") : QString()) + rows.last();
  }
  const double before = threadCpuSeconds();
  const QString text = CaptionText::joined(rows);
  EXPECT_LT(threadCpuSeconds() - before, 10.0);
  EXPECT_EQ(text, expected);
}

TEST(CaptionText, CleanRowsKeepAtMostTheRowsALineHolds) {
  QStringList tenThousand;
  for (int i = 0; i < 10'000; ++i) tenThousand << QStringLiteral("row %1").arg(i);
  const struct {
    const char* what;
    QStringList rows;
    QStringList clean;
  } cases[] = {
      {"many rows", tenThousand, tenThousand.mid(0, CaptionText::mostRows)},
      {"one row of many line breaks", {tenThousand.join(u'\n')}, tenThousand.mid(0, CaptionText::mostRows)},
      {"empty pieces do not count", {"a\n\n \nb", "", "c", "d", "e", "f", "g"}, {"a", "b", "c", "d", "e", "f"}},
      {"fewer rows stay", {"a", "b"}, {"a", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(CaptionText::cleanRows(c.rows), c.clean) << c.what;
  std::vector<CaptionLine> lines{{1, 2, tenThousand, std::nullopt}};
  EXPECT_EQ(CaptionText::srt(lines).count(u'\n'), 2 + CaptionText::mostRows + 1) << "number, times, rows, blank line";
}

TEST(CaptionText, TokensJoinBackToTheText) {
  EXPECT_EQ(CaptionText::tokens(u"你好，世界"_qs), (QStringList{u"你"_qs, u"好，"_qs, u"世"_qs, u"界"_qs}));
  EXPECT_EQ(CaptionText::joined(CaptionText::tokens(u"你好，世界"_qs)), u"你好，世界"_qs);
  EXPECT_EQ(CaptionText::tokens(u"Hello,  world"_qs), (QStringList{"Hello,", "world"}));
  EXPECT_EQ(CaptionText::tokens(u"ab你c"_qs), (QStringList{"ab", u"你"_qs, "c"}));
}

TEST(CaptionText, SentenceAndClauseEnds) {
  EXPECT_TRUE(CaptionText::ends(u"said.”"_qs, CharacterClass::sentenceEnds));
  EXPECT_FALSE(CaptionText::ends(u"(aside)"_qs, CharacterClass::sentenceEnds));
  EXPECT_FALSE(CaptionText::ends(u"(aside)"_qs, CharacterClass::clauseEnds));
  EXPECT_FALSE(CaptionText::ends(u"”"_qs, CharacterClass::sentenceEnds));
  EXPECT_TRUE(CaptionText::ends(u"wait—"_qs, CharacterClass::clauseEnds));
  EXPECT_FALSE(CaptionText::ends(u""_qs, CharacterClass::clauseEnds));
}

TEST(CaptionText, WideCharacters) {
  EXPECT_TRUE(CaptionText::isWide(u"，"_qs));
  EXPECT_TRUE(CaptionText::isWide(u"、"_qs));
  EXPECT_TRUE(CaptionText::isWide(u"한"_qs));
  EXPECT_TRUE(CaptionText::isWide(QString::fromUcs4(U"\U00020000", 1)));
  EXPECT_FALSE(CaptionText::isWide(u"a"_qs));
  EXPECT_FALSE(CaptionText::isWide(u" "_qs));
}

TEST(CaptionText, SplitWordsSharesTimeAndAttachesMarks) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto words = CaptionText::splitWords({{"Hello, world", 1.0, 2.0, 0.5}});
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].text, "Hello,");
  EXPECT_DOUBLE_EQ(words[0].end, 1.0 + 6.0 / 11.0);
  EXPECT_EQ(words[1].text, "world");
  EXPECT_DOUBLE_EQ(words[1].start, words[0].end);
  EXPECT_DOUBLE_EQ(words[1].end, 2.0);
  EXPECT_EQ(words[1].confidence, 0.5);

  struct Row {
    std::vector<CaptionWord> raw;
    QStringList texts;
  };
  const Row rows[] = {
      {{{"(", 0, 1}, {"aside", 1, 2}}, {"(aside"}},
      {{{"wait", 0, 1}, {u"—"_qs, 1, 2}}, {u"wait—"_qs}},
      {{{"!", 0, 1}, {"hi", 1, 2}}, {"hi"}},
      {{{"\"", 0, 1}, {"quoted", 1, 2}}, {"\"quoted"}},
      {{{"lost", nan, 1}, {"kept", 1, 2}}, {"kept"}},
      {{{"  \n ", 0, 1}}, {}},
      {{{"late", 5, 6}, {"early", 1, 2}}, {"early", "late"}},
  };
  for (const Row& row : rows) {
    QStringList texts;
    for (const CaptionWord& word : CaptionText::splitWords(row.raw)) texts << word.text;
    EXPECT_EQ(texts, row.texts) << row.texts.join(u'|').toStdString();
  }
  const auto aside = CaptionText::splitWords({{"(", 0, 1}, {"aside", 1, 2}});
  EXPECT_EQ(aside[0].start, 1);
}

TEST(CaptionText, LineIndexAtTimes) {
  const std::vector<CaptionLine> lines{{1, 2, {"a"}}, {2, 3, {"b"}}};
  EXPECT_EQ(captionLineIndex(lines, 2.0), 1);
  EXPECT_EQ(captionLineIndex(lines, 1.999), 0);
  EXPECT_EQ(captionLineIndex(lines, 3.0), std::nullopt);
  EXPECT_EQ(captionLineIndex(lines, 0.5), std::nullopt);
  const std::vector<CaptionLine> overlapping{{0, 10, {"long"}}, {1, 2, {"short"}}};
  EXPECT_EQ(captionLineIndex(overlapping, 5), std::nullopt);
}

}  // namespace
}  // namespace pictavo
