#include "recording/session/recording_window_size.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

namespace Size = RecordingWindowSize;

TEST(RecordingWindowSizeTest, PlansTheFrameInsideTheVisibleFrame) {
  const QRectF visible(0, 40, 1440, 860);  // y-up: spans 40 to 900
  struct Row {
    QRectF window;
    QSizeF size;
    std::expected<QRectF, Size::Failure> planned;
  };
  const Row rows[] = {
      // Fits where it stands: the top-left corner (left, top edge 700) stays.
      {QRectF(100, 400, 300, 300), QSizeF(640, 360), QRectF(100, 340, 640, 360)},
      // Near the right edge: moved left; near the bottom: moved up.
      {QRectF(1200, 400, 200, 300), QSizeF(640, 360), QRectF(800, 340, 640, 360)},
      {QRectF(100, 40, 300, 100), QSizeF(640, 360), QRectF(100, 40, 640, 360)},
      // Already past the left or top edge: moved back in.
      {QRectF(-50, 800, 300, 200), QSizeF(640, 360), QRectF(0, 540, 640, 360)},
      {QRectF(100, 400, 300, 300), QSizeF(1440.5, 360), QRectF(0, 340, 1440.5, 360)},
      {QRectF(100, 400, 300, 300), QSizeF(1440.6, 360), std::unexpected(Size::Failure::tooLarge)},
      {QRectF(100, 400, 300, 300), QSizeF(640, 861), std::unexpected(Size::Failure::tooLarge)},
      {QRectF(100, 400, 300, 300), QSizeF(qQNaN(), 360), std::unexpected(Size::Failure::tooLarge)},
  };
  for (const Row& row : rows) EXPECT_EQ(Size::plannedFrame(row.window, row.size, visible), row.planned);
}

TEST(RecordingWindowSizeTest, SizesMatchWithinOnePoint) {
  EXPECT_TRUE(Size::isSize(QRectF(0, 0, 1280.99, 720), QSizeF(1280, 720)));
  EXPECT_FALSE(Size::isSize(QRectF(0, 0, 1281, 720), QSizeF(1280, 720)));
  EXPECT_EQ(Size::presets(), (std::vector<QSizeF>{QSizeF(1280, 720), QSizeF(1920, 1080)}));
  EXPECT_TRUE(Size::isTrusted()());
}

TEST(RecordingWindowSizeTest, UntrustedProcessesAreRefusedBeforeAnythingIsTouched) {
  auto saved = Size::isTrusted();
  Size::isTrusted() = [] { return false; };
  std::vector<Size::Result> answers;
  Size::resize()(1, QSizeF(1280, 720), QRectF(0, 0, 2000, 2000), [&](Size::Result result) { answers.push_back(result); });
  // Answered at once, before any window is looked up.
  EXPECT_EQ(answers, (std::vector<Size::Result>{std::unexpected(Size::Failure::notAllowed)}));
  Size::isTrusted() = saved;
}

}  // namespace
}  // namespace pictavo
