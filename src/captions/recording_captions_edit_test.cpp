#include "captions/recording_captions.h"

#include "captions/caption_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace pictavo {
namespace {

RecordingCaptions withLines(std::vector<CaptionLine> lines, std::vector<CaptionWord> words = {}) {
  RecordingCaptions captions;
  captions.words = std::move(words);
  captions.lines = std::move(lines);
  return captions;
}

TEST(CaptionLineEditing, SetText) {
  RecordingCaptions captions = withLines({{0, 1, {"plain words"}, CaptionWordRange{0, 2}}});
  captions.setText("plain words", 0);
  EXPECT_FALSE(captions.edited);
  EXPECT_TRUE(captions.lines[0].words);

  captions = withLines({{0, 1, {"Hello", "there"}, CaptionWordRange{0, 2}}});
  captions.setText("Hello world", 0);
  EXPECT_EQ(captions.lines[0], (CaptionLine{0, 1, {"Hello world"}}));
  EXPECT_TRUE(captions.edited);

  // A pasted page is kept to the rows a line holds.
  QString page;
  for (int i = 0; i < 2'000; ++i) page += QStringLiteral("word%1 ").arg(i);
  const QString leftOut = captions.setText(page, 0);
  EXPECT_EQ(captions.lines[0].rows.size(), CaptionText::mostRows);
  EXPECT_TRUE(captions.lines[0].rows[0].startsWith(QStringLiteral("word0 ")));
  // What was left out is said: the words after the last kept one, to the end.
  const QString lastKept = captions.lines[0].rows.back().section(u' ', -1);
  EXPECT_TRUE(leftOut.startsWith(QStringLiteral("word%1 ").arg(lastKept.mid(4).toInt() + 1))) << leftOut.left(40).toStdString();
  EXPECT_TRUE(leftOut.endsWith(QStringLiteral("word1999")));
  EXPECT_EQ(captions.setText("Hello world", 0), QString()) << "nothing left out";

  captions.setText("  ", 0);
  EXPECT_TRUE(captions.lines.empty());
  captions.setText("lost", 0);  // no such line any more
  EXPECT_TRUE(captions.lines.empty());
}

TEST(CaptionLineEditing, MoveStaysWithinNeighbours) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    const char* name;
    std::vector<CaptionLine> lines;
    int index;
    double start, end;
    double expectedStart, expectedEnd;
    bool changes;
  };
  const Row rows[] = {
      {"clamped at zero", {{1, 2, {"a"}}}, 0, -3, 2, 0, 2, true},
      {"at least 0.1 s", {{1, 2, {"a"}}}, 0, 5, 5, 5, 5.1, true},
      {"no room", {{0, 1, {"a"}}, {1, 1.02, {"b"}}, {1.05, 2, {"c"}}}, 1, 0, 3, 1, 1.02, false},
      {"end cut to the next start", {{0, 1, {"a"}}, {2, 3, {"b"}}}, 0, 0.5, 4, 0.5, 2, true},
      {"start raised to the previous end", {{0, 1, {"a"}}, {2, 3, {"b"}}}, 1, 0.5, 2.5, 1, 2.5, true},
      {"not finite", {{0, 1, {"a"}}}, 0, inf, 2, 0, 1, false},
      {"bad index", {{0, 1, {"a"}}}, 1, 0, 2, 0, 1, false},
  };
  for (const Row& row : rows) {
    RecordingCaptions captions = withLines(row.lines);
    captions.moveLine(row.index, row.start, row.end);
    const CaptionLine& line = captions.lines[std::size_t(std::min<int>(row.index, int(row.lines.size()) - 1))];
    EXPECT_DOUBLE_EQ(line.start, row.expectedStart) << row.name;
    EXPECT_DOUBLE_EQ(line.end, row.expectedEnd) << row.name;
    EXPECT_EQ(captions.edited, row.changes) << row.name;
  }
}

TEST(CaptionLineEditing, MoveCarriesItsWords) {
  RecordingCaptions captions =
      withLines({{2, 3, {"two words"}, CaptionWordRange{0, 2}}}, {{"two", 2.0, 2.5}, {"words", 2.5, 3.0}});
  captions.moveLine(0, 4, 6);
  EXPECT_EQ(captions.words[0], (CaptionWord{"two", 4, 5}));
  EXPECT_EQ(captions.words[1], (CaptionWord{"words", 5, 6}));
  EXPECT_TRUE(captions.edited);
}

TEST(CaptionLineEditing, Remove) {
  RecordingCaptions captions = withLines({{0, 1, {"a"}}, {1, 2, {"b"}}});
  captions.removeLine(-1);
  captions.removeLine(2);
  EXPECT_EQ(captions.lines.size(), 2u);
  EXPECT_FALSE(captions.edited);
  captions.removeLine(0);
  ASSERT_EQ(captions.lines.size(), 1u);
  EXPECT_EQ(captions.lines[0].rows, QStringList{"b"});
  EXPECT_TRUE(captions.edited);
  EXPECT_EQ(captions.lineIndex(1.5), 0);
}

}  // namespace
}  // namespace pictavo
