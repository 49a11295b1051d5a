#include "app/idle_memory_release.h"

#include "platform/testing/event_loop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// Each kind of activity starts one wait, and each wait ends in one release: a window shown, a click, a key, a
// window hidden.
TEST(IdleMemoryReleaseTest, EachPauseAfterActivityReleasesOnce) {
  int releases = 0;
  IdleMemoryRelease watcher(std::chrono::milliseconds(50), [&releases] { ++releases; });
  qApp->installEventFilter(&watcher);
  QWidget window;
  window.resize(120, 80);
  auto* inside = new QWidget(&window);
  inside->resize(40, 40);
  EXPECT_EQ(releases, 0);

  window.show();
  EXPECT_TRUE(processEventsUntil([&] { return releases == 1; }));

  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(inside, &press);
  EXPECT_TRUE(processEventsUntil([&] { return releases == 2; }));

  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(&window, &key);
  EXPECT_TRUE(processEventsUntil([&] { return releases == 3; }));

  window.hide();
  EXPECT_TRUE(processEventsUntil([&] { return releases == 4; }));
  // A single release for that pause, whatever the events after it.
  EXPECT_FALSE(processEventsUntil([&] { return releases != 4; }, std::chrono::milliseconds(300)));
  qApp->removeEventFilter(&watcher);
}

// Work nobody clicks for: a resident size grown past the margin is released once no work runs, then measured
// again; without growth, or while work runs, nothing is released.
TEST(IdleMemoryReleaseTest, GrowthWithoutTheUserIsReleasedOnceTheWorkIsDone) {
  int releases = 0, checks = 0;
  std::int64_t resident = 100;
  bool busy = false;
  IdleMemoryRelease::Growth growth;
  growth.resident = [&] {
    ++checks;
    return resident;
  };
  growth.busy = [&] { return busy; };
  growth.margin = 50;
  growth.every = std::chrono::milliseconds(10);
  IdleMemoryRelease watcher(std::chrono::hours(1), [&] {
    ++releases;
    resident = 110;  // what the trim gave back
  }, nullptr, growth);
  // Two more checks than now: the size was read at least once after the change.
  const auto checked = [&] {
    const int from = checks;
    return processEventsUntil([&] { return checks >= from + 2; });
  };
  ASSERT_TRUE(checked());
  resident = 140;
  ASSERT_TRUE(checked());
  EXPECT_EQ(releases, 0) << "grown less than the margin";
  busy = true;
  resident = 400;
  processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(releases, 0) << "the work still runs";
  busy = false;
  EXPECT_TRUE(processEventsUntil([&] { return releases == 1; }));
  ASSERT_TRUE(checked());
  EXPECT_EQ(releases, 1) << "measured again after the release";
  resident = 170;
  EXPECT_TRUE(processEventsUntil([&] { return releases == 2; }));
}

}  // namespace
}  // namespace pictavo
