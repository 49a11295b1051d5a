#include "recording/interface/pill/recording_finishing_view.h"

#include "foundation/theme/theme_color.h"
#include "platform/testing/event_loop.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

struct Motion {
  explicit Motion(bool reduced) : saved(SystemAppearance::current()) {
    SystemAppearance changed = saved;
    changed.reduceMotion = reduced;
    SystemAppearance::setCurrent(changed);
  }
  ~Motion() { SystemAppearance::setCurrent(saved); }
  SystemAppearance saved;
};

TEST(RecordingFinishingView, ANewCardSavesWithATurningQuarterRing) {
  Motion motion(false);
  RecordingFinishingView view;
  EXPECT_EQ(view.labelText(), QStringLiteral("Saving recording…"));
  EXPECT_FALSE(view.percentShown());
  EXPECT_TRUE(view.percentText().isEmpty());
  EXPECT_EQ(view.arcStrokeEnd(), 0.28);
  EXPECT_EQ(view.cardFrame().height(), 40);
  EXPECT_EQ(view.cardFrame().topLeft(), QPoint(20, 10));
  EXPECT_EQ(view.size(), QSize(view.cardFrame().width() + 40, 78));
  EXPECT_FALSE(view.isSpinning()) << "not in a window yet";
  view.show();
  EXPECT_TRUE(view.isSpinning());
  EXPECT_FALSE(view.isBreathing());
}

TEST(RecordingFinishingView, WithReducedMotionTheRingBreathesInstead) {
  Motion motion(true);
  RecordingFinishingView view;
  view.show();
  EXPECT_FALSE(view.isSpinning());
  EXPECT_TRUE(view.isBreathing());
}

TEST(RecordingFinishingView, AProgressMakesAGIFCardThatFillsAndWidensOnce) {
  Motion motion(false);
  RecordingFinishingView view;
  view.show();
  int resizes = 0;
  view.onResize = [&] { ++resizes; };
  const int savingWidth = view.cardFrame().width();
  const int layouts = view.layouts();

  view.setProgress(0.0);
  EXPECT_EQ(view.labelText(), QStringLiteral("Making GIF…"));
  EXPECT_TRUE(view.percentShown());
  EXPECT_EQ(view.percentText(), QStringLiteral("0%"));
  EXPECT_EQ(view.arcStrokeEnd(), 0.02) << "some arc always shows";
  EXPECT_FALSE(view.isSpinning());
  EXPECT_GT(view.cardFrame().width(), savingWidth);
  EXPECT_EQ(resizes, 1);

  const int gifWidth = view.cardFrame().width();
  view.setProgress(0.5);
  EXPECT_EQ(view.arcStrokeEnd(), 0.5);
  EXPECT_EQ(view.percentText(), QStringLiteral("50%"));
  EXPECT_EQ(view.layouts(), layouts + 1) << "a new number is drawn without a new layout";
  EXPECT_EQ(view.cardFrame().width(), gifWidth);
  view.setProgress(0.5);
  EXPECT_EQ(resizes, 1);

  view.setProgress(std::nullopt);
  EXPECT_EQ(view.labelText(), QStringLiteral("Saving recording…"));
  EXPECT_TRUE(view.isSpinning());
  EXPECT_EQ(view.cardFrame().width(), savingWidth);
}

TEST(RecordingFinishingView, AProgressOutsideZeroToOneIsShownClamped) {
  struct Row {
    double progress;
    double arc;
    const char* percent;
  } rows[] = {{1.7, 1, "100%"}, {-0.3, 0.02, "0%"}, {0.004, 0.02, "0%"}};
  for (const Row& row : rows) {
    RecordingFinishingView view;
    view.setProgress(row.progress);
    EXPECT_EQ(view.arcStrokeEnd(), row.arc) << row.progress;
    EXPECT_EQ(view.percentText(), QString::fromUtf8(row.percent)) << row.progress;
  }
}

}  // namespace
}  // namespace pictavo
