#include "recognition/text_preparation.h"

#include "recognition/testing/recognition_images.h"
#include "platform/testing/source_path.h"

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

// A terminal's bitmap font has hard edges and one-pixel strokes: at a size antialiased text reads as it is
// (xterm's default 6x13), it is scaled up.
TEST(TextPreparation, ScalesUpASmallBitmapFont) {
  const QImage grab(QString::fromStdString((testsupport::sourceFolder(__FILE__) / "testdata" / "xterm-6x13.png").string()));
  ASSERT_FALSE(grab.isNull());
  EXPECT_EQ(TextPreparation::measure(TextPreparation::greyImage(grab)).scale, 2);
  const QImage smooth = testing::renderedLines(testing::interfaceTexts(), 13, false, 60 * 13);
  EXPECT_EQ(TextPreparation::measure(TextPreparation::greyImage(smooth)).scale, 1);
}

}  // namespace
}  // namespace pictavo
