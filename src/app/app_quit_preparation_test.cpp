#include "app/app_quit_preparation.h"

#include "capture/store/capture_work.h"
#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(AppQuitPreparation, PartsFinishInOrderAndOneAnswerGoesToEveryRequest) {
  std::vector<std::string> order;
  std::vector<AppQuitPreparation::Reply> heldRecording;
  bool projectsSaved = true;
  AppQuitPreparation preparation(
      [&](AppQuitPreparation::Reply reply) {
        order.push_back("recording");
        heldRecording.push_back(std::move(reply));
      },
      [&](AppQuitPreparation::Reply reply) {
        order.push_back("steps");
        reply(true);
      },
      {},
      [&](AppQuitPreparation::Reply reply) {
        order.push_back("guides");
        reply(true);
      },
      [&] { return projectsSaved; });
  std::vector<bool> answers;
  preparation.prepare([&](bool answer) { answers.push_back(answer); });
  preparation.prepare([&](bool answer) { answers.push_back(answer); });
  EXPECT_TRUE(AppQuitPreparation::isQuitting());
  EXPECT_EQ(order, (std::vector<std::string>{"recording", "steps"}));
  heldRecording.front()(true);
  ASSERT_TRUE(processEventsUntil([&] { return answers.size() == 2; }));
  EXPECT_EQ(answers, (std::vector<bool>{true, true}));
  EXPECT_EQ(order.back(), "guides");
  EXPECT_FALSE(AppQuitPreparation::isQuitting());

  // An editor left with unsaved changes (a save that failed) keeps the application running; a later quit
  // prepares again.
  projectsSaved = false;
  answers.clear();
  heldRecording.clear();
  preparation.prepare([&](bool answer) { answers.push_back(answer); });
  heldRecording.front()(true);
  ASSERT_TRUE(processEventsUntil([&] { return answers.size() == 1; }));
  EXPECT_FALSE(answers.front());
  EXPECT_FALSE(AppQuitPreparation::isQuitting());
}

TEST(AppQuitPreparation, WaitsForPendingCaptureWorkBeforeAskingTheEditors) {
  std::function<void()> release = CaptureWork::hold();
  int asked = 0;
  AppQuitPreparation preparation({}, {}, {}, {}, [&] {
    ++asked;
    return true;
  });
  std::optional<bool> answer;
  preparation.prepare([&](bool value) { answer = value; });
  processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(answer);
  release();
  ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
  EXPECT_TRUE(*answer);
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace pictavo
