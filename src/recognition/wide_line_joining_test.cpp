#include "recognition/wide_line_joining.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// Tiles [0,2048) [1025,3073) [2049,4097): bands [0,1536.5) [1536.5,2561) [2561,4097).
const RecognitionTiling wide(4097, 1024);

TextObservation observation(QString text, double left, double right, const QRectF& tile) {
  // Even character boxes over [left, right) in image pixels, rows 500-520.
  TextObservation o;
  o.text = std::move(text);
  const double w = tile.width(), h = tile.height();
  o.box = QRectF((left - tile.left()) / w, 1 - 520 / h, (right - left) / w, 20 / h);
  const double step = (right - left) / double(o.text.size());
  for (qsizetype k = 0; k < o.text.size(); ++k)
    o.characterBoxes.push_back(QRectF((left + k * step - tile.left()) / w, o.box.top(), step / w, o.box.height()));
  return o;
}

TEST(WideLineJoining, ClippingKeepsTheCharactersOfTheOwnBand) {
  const QRectF tile0 = wide.tileRect(wide.spans[0]);
  const auto inside = CaptureRecognition::clipLine(observation(" whole ", 100, 300, tile0), 0, tile0, wide);
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->text, " whole ");
  EXPECT_FALSE(inside->cutAfter);
  // Characters of 10 px from 1500: middles 1505, 1515, 1525, 1535, 1545 → four kept, the fifth cut.
  const auto crossing = CaptureRecognition::clipLine(observation("abcde", 1500, 1550, tile0), 0, tile0, wide);
  ASSERT_TRUE(crossing);
  EXPECT_EQ(crossing->text, "abcd");
  EXPECT_TRUE(crossing->cutAfter);
  EXPECT_EQ(crossing->textMaxX, 1540);
  EXPECT_EQ(crossing->rect.right(), 1536.5);
  // A middle exactly on the upper edge belongs to the next tile.
  const auto edge = CaptureRecognition::clipLine(observation("xa", 1506.5, 1546.5, tile0), 0, tile0, wide);
  EXPECT_EQ(edge->text, "x");
  // Only spaces left in the band: dropped.
  EXPECT_FALSE(CaptureRecognition::clipLine(observation("  xyz", 1526.5, 1576.5, tile0), 0, tile0, wide));
}

TileLine piece(QString text, std::int64_t tile, bool before, bool after, double minX, double maxX, double top = 500) {
  return {std::move(text), QRectF(minX, top, maxX - minX, 20), tile, 0, before, after, minX, maxX};
}

TEST(WideLineJoining, JoinsPiecesWithOrWithoutASpace) {
  const struct {
    const char* name;
    TileLine left, right;
    std::vector<QString> texts;
  } rows[] = {
      {"gap", piece("Hello", 0, false, true, 1400, 1500), piece("World", 1, true, false, 1510, 1600), {"Hello World"}},
      {"touching", piece("Hello", 0, false, true, 1400, 1500), piece("World", 1, true, false, 1502, 1600),
       {"HelloWorld"}},
      {"both spaces", piece("Hello ", 0, false, true, 1400, 1500), piece(" World", 1, true, false, 1510, 1600),
       {"Hello World"}},
      {"other height", piece("Hello", 0, false, true, 1400, 1500),
       piece("World", 1, true, false, 1510, 1600, 515), {"Hello", "World"}},
      {"not neighbours", piece("Hello", 0, false, true, 1400, 1500), piece("World", 2, true, false, 1510, 1600),
       {"Hello", "World"}},
  };
  for (const auto& row : rows) {
    std::vector<QString> texts;
    for (const auto& l : CaptureRecognition::joinCutLines({row.left, row.right})) texts.push_back(l.text);
    EXPECT_EQ(texts, row.texts) << row.name;
  }
  const auto three = CaptureRecognition::joinCutLines({piece("a", 0, false, true, 0, 10),
                                                       piece("b", 1, true, true, 11, 20),
                                                       piece("c", 2, true, false, 21, 30)});
  ASSERT_EQ(three.size(), 1u);
  EXPECT_EQ(three[0].text, "abc");
  EXPECT_EQ(three[0].rect, QRectF(0, 500, 30, 20));
}

}  // namespace
}  // namespace pictavo
