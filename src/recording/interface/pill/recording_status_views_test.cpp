// The pill's dot, GIF progress bar and level meter.
#include "recording/interface/pill/recording_dot_view.h"
#include "recording/interface/pill/recording_meter_view.h"
#include "recording/interface/pill/recording_progress_view.h"

#include "capture/overlay/hud/recording_bar_meter.h"
#include "foundation/theme/theme_color.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

struct ReducedMotion {
  explicit ReducedMotion(bool on) : saved(SystemAppearance::current()) {
    SystemAppearance changed = saved;
    changed.reduceMotion = on;
    SystemAppearance::setCurrent(changed);
  }
  ~ReducedMotion() { SystemAppearance::setCurrent(saved); }
  SystemAppearance saved;
};

TEST(RecordingDotView, PulsesOnlyWhileInAWindowAndMotionIsAllowed) {
  ReducedMotion motion(false);
  QWidget window;
  auto* dot = new RecordingDotView(&window);
  dot->setPulses(true);
  EXPECT_FALSE(dot->isPulsing()) << "not in a window yet";
  window.show();
  EXPECT_TRUE(dot->isPulsing()) << "moving into a window starts the pulse";
  dot->setPulses(false);
  EXPECT_FALSE(dot->isPulsing());
  EXPECT_EQ(dot->pulseOpacity(), 1);
}

TEST(RecordingDotView, DoesNotPulseWithReducedMotion) {
  ReducedMotion motion(true);
  QWidget window;
  auto* dot = new RecordingDotView(&window);
  window.show();
  dot->setPulses(true);
  EXPECT_FALSE(dot->isPulsing());
}

TEST(RecordingProgressView, SkipsRedrawsSmallerThanADevicePixel) {
  // No window: a 2x screen is assumed. 100 points wide, so one device pixel is 0.005.
  struct Row {
    double from, to;
    bool redraws;
  } rows[] = {
      {0.500, 0.501, false},
      {0.500, 0.505, true},
      {0.999, 1.0, true},
      {0.001, 0.0, true},
      {0.5, 1.7, true},
  };
  for (const Row& row : rows) {
    RecordingProgressView bar;
    bar.resize(100, 4);
    bar.setFraction(row.from);
    const int before = bar.redraws();
    bar.setFraction(row.to);
    EXPECT_EQ(bar.redraws() > before, row.redraws) << row.from << " → " << row.to;
    EXPECT_EQ(bar.fraction(), row.to);
  }
}

TEST(RecordingMeterView, IsThirtyFourPointsWithTheBarsBesideTheSymbolAndTakesNoClicks) {
  QWidget window;
  auto* meter = new RecordingMeterView(&window);
  meter->setGeometry(0, 0, RecordingMeterView::meterWidth, 16);
  window.resize(60, 30);
  window.show();
  EXPECT_EQ(meter->bars()->geometry(), QRect(16, 1, 18, 14));
  EXPECT_TRUE(meter->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(window.childAt(20, 8), nullptr);
  meter->bars()->setLevel(0.3f);
  EXPECT_EQ(meter->bars()->litBars(), 2);
}

}  // namespace
}  // namespace pictavo
