#include "editor/canvas/display_levels.h"

#include "editor/canvas/canvas_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace pictavo {
namespace {

TEST(DisplayLevels, SizesOfTheReducedCopy) {
  struct Case {
    QSize pixels;
    bool levels;
    QSize reduced;
  };
  const Case cases[] = {
      {{1600, 1200}, false, {1600, 1200}},
      {{1920, 1080}, true, {1920, 1080}},   // levels, but no reduction up to 24 million pixels
      {{10000, 6000}, true, {3651, 2190}},  // the 8-million-pixel bound
      {{12000, 3000}, true, {4096, 1024}},  // the 4096-pixel side
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DisplayLevels::needsLevels(c.pixels), c.levels) << c.pixels.width();
    EXPECT_EQ(DisplayLevels::reducedSize(c.pixels), c.reduced) << c.pixels.width();
  }
}

TEST(DisplayLevels, SmallestLevelWithEnoughDensityWithFivePercentToSpare) {
  // A 1000-point-wide capture at 2 pixels per point: full, half and a reduced copy.
  const std::vector<QSize> levels{{2000, 1000}, {1000, 500}, {500, 250}};
  struct Case {
    double needed;
    std::size_t chosen;
  };
  const Case cases[] = {{2, 0}, {1, 1}, {0.5, 2}, {0.52, 2}, {0.53, 1}, {3, 0}};
  for (const Case& c : cases) EXPECT_EQ(DisplayLevels::choose(levels, 1000, c.needed), c.chosen) << c.needed;
  // 1.96 × 1.05 covers 2; 1.9 does not.
  EXPECT_EQ(DisplayLevels::choose({{1960, 1}}, 1000, 2), 0u);
  EXPECT_EQ(DisplayLevels::choose({{4000, 1}, {1900, 1}}, 1000, 2), 0u);
  EXPECT_FALSE(DisplayLevels::choose({}, 1000, 1).has_value());
}

void waitUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 20'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(DisplayLevels, CanvasPreparesFullAndHalfCopiesOffTheMainThread) {
  auto canvas = testsupport::canvasOver({1920, 1080}, {960, 540});
  EXPECT_TRUE(canvas->preparingDisplay());
  waitUntil([&] { return !canvas->preparingDisplay(); });
  ASSERT_EQ(canvas->levels().size(), 2u);
  EXPECT_EQ(canvas->levels()[0].size(), QSize(1920, 1080));
  EXPECT_EQ(canvas->levels()[1].size(), QSize(960, 540));
  EXPECT_EQ(canvas->displayImage(1)->size(), QSize(960, 540));
  EXPECT_EQ(canvas->displayImage(2)->size(), QSize(1920, 1080));

  auto small = testsupport::canvasOver({1600, 1200}, {1600, 1200});
  EXPECT_FALSE(small->preparingDisplay());
  EXPECT_TRUE(small->levels().empty());
}

TEST(DisplayLevels, TurningDuringPreparationInstallsOnlyTheTurnedLevels) {
  auto canvas = testsupport::canvasOver({1920, 1080}, {1920, 1080});
  canvas->turnImage(ImageTurn::left);
  waitUntil([&] { return !canvas->isTurning() && !canvas->preparingDisplay() && !canvas->levels().empty(); });
  ASSERT_FALSE(canvas->levels().empty());
  EXPECT_EQ(canvas->levels()[0].size(), QSize(1080, 1920));
}

}  // namespace
}  // namespace pictavo
