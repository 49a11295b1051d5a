#include "app/app_quit_preparation.h"

#include "capture/store/capture_work.h"
#include "foundation/media_work/media_work.h"
#include "foundation/widgets/timing/main_timers.h"
#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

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

TEST(AppQuitPreparation, WaitsForMediaWorkBegunWhileItWaits) {
  auto exportJob = MediaWork::begin();
  AppQuitPreparation preparation({}, {}, {}, {}, [] { return true; });
  std::optional<bool> answer;
  preparation.prepare([&](bool value) { answer = value; });
  auto copyJob = MediaWork::begin();
  exportJob();
  processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_FALSE(answer);
  copyJob();
  ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
  EXPECT_TRUE(*answer);
}

// A recording engine that never reports must not keep the application from quitting for ever.
class AppQuitPreparationBound : public ::testing::Test {
 protected:
  void SetUp() override { MainTimers::setShared(&timers); }
  void TearDown() override { MainTimers::setShared(nullptr); }
  ManualMainTimers timers;
};

TEST_F(AppQuitPreparationBound, AsksAfterTheLimitAndIgnoresAPartThatAnswersLate) {
  struct Case {
    bool quitAnyway;
  };
  for (const Case& c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.quitAnyway);
    AppQuitPreparation::Reply heldRecording;
    AppQuitPreparation preparation([&](AppQuitPreparation::Reply reply) { heldRecording = std::move(reply); }, {}, {},
                                   {}, [] { return true; });
    int asked = 0;
    preparation.askQuitAnyway = [&] {
      ++asked;
      return c.quitAnyway;
    };
    std::vector<bool> answers;
    preparation.prepare([&](bool value) { answers.push_back(value); });
    timers.advance(AppQuitPreparation::waitLimit - std::chrono::milliseconds(1));
    EXPECT_EQ(asked, 0);
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(answers, std::vector<bool>{c.quitAnyway});
    EXPECT_FALSE(AppQuitPreparation::isQuitting());

    // The recording delivered after all: nothing more is answered, and no second question comes.
    heldRecording(true);
    processEventsUntil([] { return false; }, std::chrono::milliseconds(30));
    timers.advance(AppQuitPreparation::waitLimit * 2);
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(asked, 1);
  }
}

TEST_F(AppQuitPreparationBound, EachWaitHasItsOwnLimit) {
  AppQuitPreparation::Reply heldRecording;
  AppQuitPreparation preparation([&](AppQuitPreparation::Reply reply) { heldRecording = std::move(reply); }, {}, {},
                                 {}, [] { return true; });
  int asked = 0;
  preparation.askQuitAnyway = [&] {
    ++asked;
    return true;
  };
  std::optional<bool> answer;
  preparation.prepare([&](bool value) { answer = value; });
  timers.advance(std::chrono::seconds(25));
  heldRecording(true);
  // The recording's copy started on delivery: the media wait starts a new limit.
  auto copyJob = MediaWork::begin();
  timers.advance(std::chrono::seconds(25));
  processEventsUntil([] { return false; }, std::chrono::milliseconds(30));
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(answer);
  copyJob();
  ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
  EXPECT_TRUE(*answer);
  EXPECT_EQ(asked, 0);
}

// An export keeps quitting waiting: a card says so, and its button gives the export up so that the quit goes
// on at once. A copy that cannot be cancelled waits without one.
TEST(AppQuitPreparation, AnExportInTheWaySaysSoAndCanBeCancelledToQuitAtOnce) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  MediaWork::spawn(QStringLiteral("Test.export"), [stop] { stop->wait(false); }, [stop] {
    *stop = true;
    stop->notify_all();
  });
  AppQuitPreparation preparation({}, {}, {}, {}, [] { return true; });
  std::optional<Notice> shown;
  int dismissed = 0;
  preparation.showNotice = [&](const Notice& notice) -> std::function<void()> {
    shown = notice;
    return [&] { ++dismissed; };
  };
  std::optional<bool> answer;
  preparation.prepare([&](bool value) { answer = value; });
  ASSERT_TRUE(processEventsUntil([&] { return shown.has_value(); }));
  EXPECT_EQ(shown->title, QStringLiteral("Pictavo quits once the export is written"));
  ASSERT_EQ(shown->actions.size(), 1u);
  EXPECT_EQ(shown->actions.front().title, QStringLiteral("Cancel Export"));
  EXPECT_FALSE(answer);

  shown->actions.front().handler();
  ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
  EXPECT_TRUE(*answer);
  EXPECT_EQ(dismissed, 1);

  shown.reset();
  answer.reset();
  auto copyJob = MediaWork::begin();
  preparation.prepare([&](bool value) { answer = value; });
  processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_FALSE(shown);
  copyJob();
  ASSERT_TRUE(processEventsUntil([&] { return answer.has_value(); }));
}

}  // namespace
}  // namespace pictavo
