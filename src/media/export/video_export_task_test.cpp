#include "media/export/video_export_task.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(VideoExportTask, HandlersRunOnceInOrder) {
  VideoExportTask task;
  std::vector<int> ran;
  task.onCancel([&] { ran.push_back(1); });
  task.onCancel([&] { ran.push_back(2); });
  EXPECT_FALSE(task.isCancelled());
  task.cancel();
  task.cancel();
  EXPECT_TRUE(task.isCancelled());
  EXPECT_EQ(ran, (std::vector{1, 2}));
  task.onCancel([&] { ran.push_back(3); });
  EXPECT_EQ(ran, (std::vector{1, 2, 3}));
}

TEST(VideoExportTask, AHandlerMayAskTheTaskWithoutDeadlock) {
  VideoExportTask task;
  bool seen = false;
  task.onCancel([&] { seen = task.isCancelled(); });
  task.cancel();
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace pictavo
