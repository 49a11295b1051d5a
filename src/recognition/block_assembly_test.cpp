#include "recognition/block_assembly.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using CaptureRecognition::NormalisedLine;

// A line whose top is at `top` (y up), 0.05 high.
NormalisedLine at(QString text, double left, double top, double width = 0.3, double height = 0.05) {
  return {std::move(text), QRectF(left, top - height, width, height)};
}

TEST(BlockAssembly, GroupsLinesIntoBlocksInReadingOrder) {
  const struct {
    const char* name;
    std::vector<NormalisedLine> lines;
    std::vector<QString> texts;
  } rows[] = {
      {"paragraph", {at("one", 0.1, 0.9), at("two", 0.1, 0.825)}, {"one two"}},
      {"far below", {at("one", 0.1, 0.9), at("two", 0.1, 0.79)}, {"one", "two"}},
      {"columns", {at("right", 0.6, 0.9), at("left", 0.1, 0.905)}, {"left", "right"}},
      {"japanese", {at("日本", 0.1, 0.9), at("語です", 0.1, 0.84), at("abc", 0.1, 0.78)}, {"日本語ですabc"}},
      {"heading over narrower body", {at("Heading", 0.1, 0.9, 0.2), at("body text", 0.15, 0.84, 0.5)},
       {"Heading body text"}},
      {"empty", {}, {}},
  };
  for (const auto& row : rows) {
    std::vector<QString> texts;
    for (const auto& block : CaptureRecognition::assembleBlocks(row.lines, 1)) texts.push_back(block.text);
    EXPECT_EQ(texts, row.texts) << row.name;
  }
  const auto blocks = CaptureRecognition::assembleBlocks({at("one", 0.1, 0.9), at("two", 0.1, 0.825)}, 1);
  EXPECT_EQ(blocks[0].lines, (QStringList{"one", "two"}));
}

TEST(BlockAssembly, ScaledBoxesComeBackInImageUnits) {
  const std::vector<NormalisedLine> lines = {at("one", 0.1, 0.9, 0.3, 0.005), at("two", 0.1, 0.894, 0.3, 0.005)};
  const auto blocks = CaptureRecognition::assembleBlocks(lines, 5);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_NEAR(blocks[0].box.top(), 0.889, 1e-12);
  EXPECT_NEAR(blocks[0].box.height(), 0.011, 1e-12);
}

TEST(BlockAssembly, ChainedRowsSortSafely) {
  // Tops 0.009 apart chain past 0.01: the order is not strict weak, and sorting must neither crash nor lose.
  std::vector<NormalisedLine> lines;
  for (int i = 0; i < 40; ++i) lines.push_back(at(QString::number(i), 0.02 * (i % 7) + (i % 2) * 0.5, 0.9 - 0.009 * i, 0.01, 0.001));
  EXPECT_EQ(CaptureRecognition::assembleBlocks(lines, 1).size(), 40u);
}

}  // namespace
}  // namespace pictavo
