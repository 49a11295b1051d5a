#include "recognition/text_preparation.h"

#include "recognition/testing/recognition_images.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// Interface text the recogniser reads as it is stays at its size (scaling costs time in proportion to the
// pixels); smaller text is scaled up; light text on dark is inverted either way.
TEST(TextPreparation, ScalesOnlyTextTooSmallToRead) {
  const struct {
    int pixelSize;
    bool dark;
    int scale;
  } rows[] = {{13, false, 1}, {16, true, 1}, {24, false, 1}, {9, false, 2}, {9, true, 2}, {6, false, 4}};
  for (const auto& row : rows) {
    const QImage image = testing::renderedLines(testing::interfaceTexts(), row.pixelSize, row.dark, 60 * row.pixelSize);
    const TextPreparation preparation = TextPreparation::measure(TextPreparation::greyImage(image));
    EXPECT_EQ(preparation.scale, row.scale) << row.pixelSize << " px";
    EXPECT_EQ(preparation.invert, row.dark) << row.pixelSize << " px";
  }
}

}  // namespace
}  // namespace pictavo
