#include "capture/overlay/style/overlay_surface_effect.h"
#include "capture/overlay/style/recording_motion.h"
#include "foundation/theme/theme_color.h"
#include "foundation/widgets/motion/animations.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

struct MotionFixture : ::testing::Test {
  QWidget window;
  QWidget* view = new QWidget(&window);
  void SetUp() override {
    window.resize(200, 200);
    view->setGeometry(10, 10, 100, 40);
    window.show();
  }
  void TearDown() override { SystemAppearance::setCurrent(SystemAppearance{}); }
  bool running(const char* key) const { return Animations::find(view, QString::fromLatin1(key)) != nullptr; }
};

TEST_F(MotionFixture, AppearFadesAndSpringsFromTheOffset) {
  RecordingMotion::appear(view, std::nullopt, 8, 0.96, 0.22);
  EXPECT_TRUE(running("rec.appear.opacity"));
  EXPECT_TRUE(running("rec.appear.transform"));
  EXPECT_DOUBLE_EQ(OverlaySurfaceEffect::find(view)->lift(), 8);
  EXPECT_DOUBLE_EQ(OverlaySurfaceEffect::find(view)->scale(), 0.96);
}

TEST_F(MotionFixture, AppearOnlyFadesWithNothingToMoveOrUnderReducedMotion) {
  RecordingMotion::appear(view, std::nullopt, 0, 1, 0.16);
  EXPECT_TRUE(running("rec.appear.opacity"));
  EXPECT_FALSE(running("rec.appear.transform"));
  SystemAppearance::setCurrent(SystemAppearance{.reduceMotion = true});
  RecordingMotion::appear(view, std::nullopt, 8, 0.96, 0.22);
  EXPECT_FALSE(running("rec.appear.transform"));
  EXPECT_DOUBLE_EQ(OverlaySurfaceEffect::find(view)->lift(), 0);
}

TEST_F(MotionFixture, CrossFadeRunsUnderReducedMotionButNotOutsideAWindow) {
  SystemAppearance::setCurrent(SystemAppearance{.reduceMotion = true});
  RecordingMotion::crossFade(view);
  EXPECT_TRUE(running("rec.crossFade"));
  QWidget loose;
  RecordingMotion::crossFade(&loose);
  EXPECT_EQ(Animations::find(&loose, "rec.crossFade"), nullptr);
}

}  // namespace
}  // namespace pictavo
