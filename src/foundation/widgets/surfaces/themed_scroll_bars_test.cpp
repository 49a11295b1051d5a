#include "foundation/widgets/surfaces/themed_scroll_bars.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

QImage rendered(QScrollBar& bar, QStyle& style, qreal scale) {
  bar.setStyle(&style);
  QImage image((QSizeF(bar.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(QColor(236, 236, 236));  // a window behind it
  bar.render(&image);
  return image;
}

// Painted in bands, a bar is the platform style's bar pixel for pixel: either way, at any scale and position.
TEST(ThemedScrollBarsTest, ABandedBarIsThePlatformStylesBar) {
  struct Case {
    Qt::Orientation orientation;
    int length;
    qreal scale;
    int value;
  };
  const Case cases[] = {
      {Qt::Vertical, 900, 1, 0},    {Qt::Vertical, 900, 2, 500}, {Qt::Vertical, 901, 1.5, 1000},
      {Qt::Vertical, 40, 1, 300},   {Qt::Horizontal, 700, 1, 700}, {Qt::Horizontal, 333, 2, 0},
  };
  for (const Case& c : cases) {
    QScrollBar bar(c.orientation);
    bar.setRange(0, 1000);
    bar.setPageStep(120);
    bar.setValue(c.value);
    bar.resize(c.orientation == Qt::Vertical ? QSize(15, c.length) : QSize(c.length, 15));
    const QImage platform = rendered(bar, *QApplication::style(), c.scale);
    const QImage banded = rendered(bar, bandedScrollBarStyle(), c.scale);
    EXPECT_TRUE(platform == banded) << c.length << " at " << c.scale;
  }
}

// Every thread of Qt's global pool taken by work that waits: a tall bar in the platform style then cannot finish
// painting until that work ends, a banded one can.
TEST(ThemedScrollBarsTest, ABandedBarPaintsWithoutWaitingForQtsThreadPool) {
  QThreadPool* pool = QThreadPool::globalInstance();
  for (const bool bandedBar : {true, false}) {
    std::mutex gate;
    std::condition_variable wake;
    bool release = false;
    std::atomic<int> taken{0}, ended{0};
    const int threads = pool->maxThreadCount();
    // The platform style's case waits for them; a banded bar that waited too would show as a failure, not a hang.
    const auto hold = bandedBar ? std::chrono::seconds(30) : std::chrono::seconds(1);
    for (int i = 0; i < threads; ++i)
      pool->start([&] {
        ++taken;
        std::unique_lock lock(gate);
        wake.wait_for(lock, hold, [&] { return release; });
        ++ended;
      });
    while (taken.load() < threads) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 1000);
    bar.setPageStep(100);
    bar.resize(15, 900);
    (void)rendered(bar, bandedBar ? bandedScrollBarStyle() : *QApplication::style(), 1);
    const int endedWhilePainting = ended.load();
    {
      std::lock_guard lock(gate);
      release = true;
    }
    wake.notify_all();
    pool->waitForDone();
    if (bandedBar)
      EXPECT_EQ(endedWhilePainting, 0);
    else
      EXPECT_GT(endedWhilePainting, 0) << "the platform style no longer hands fills to the pool";
  }
}

}  // namespace
}  // namespace pictavo
