#include "capture/store/capture_work.h"

#include "capture/store/document_test_support.h"
#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace pictavo {
namespace {

// Notice checks are kept until the test lets the 0.3 s pass.
struct ManualClock {
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> due;
  ManualClock() {
    CaptureWork::setScheduler([this](std::chrono::milliseconds delay, std::function<void()> check) {
      due.emplace_back(delay, std::move(check));
    });
  }
  ~ManualClock() { CaptureWork::setScheduler({}); }
  void pass() {
    for (auto& [delay, check] : std::exchange(due, {})) check();
  }
};

struct NoticeLog {
  std::vector<std::string> events;
  NoticeLog() {
    CaptureWork::setNoticePresenter({[this](const QString& title) { events.push_back("show " + title.toStdString()); },
                                     [this] { events.push_back("hide"); }});
  }
  ~NoticeLog() { CaptureWork::setNoticePresenter({}); }
};

bool runJob(double pixels, std::vector<int>& order, int tag, bool alwaysAsync = false) {
  return CaptureWork::perform<int>(
      QStringLiteral("Saving screenshot…"), pixels, alwaysAsync, [tag] { return tag; },
      [&order](int value) { order.push_back(value); });
}

bool idle() { return CaptureWork::pendingCount() == 0; }

TEST(CaptureWork, RunsInlineUpToTheLimitAndQueuesAbove) {
  const struct {
    double pixels;
    bool alwaysAsync;
    bool inlineRun;
  } cases[] = {{4'000'000, false, true}, {4'000'001, false, false}, {0, true, false}, {1, false, true}};
  for (const auto& c : cases) {
    std::vector<int> order;
    EXPECT_EQ(runJob(c.pixels, order, 1, c.alwaysAsync), c.inlineRun) << c.pixels;
    EXPECT_EQ(order.size(), c.inlineRun ? 1u : 0u) << "an inline completion has run on return";
    EXPECT_EQ(CaptureWork::pendingCount(), c.inlineRun ? 0 : 1);
    ASSERT_TRUE(processEventsUntil(idle));
    EXPECT_EQ(order, std::vector<int>{1});
  }
}

// An assistant's capture is made ten nice steps below the interface, and so are the threads its encode starts.
TEST(CaptureWork, AnAssistantsCapturesAreMadeBelowTheInterface) {
  const auto nice = [] { return ::getpriority(PRIO_PROCESS, id_t(::gettid())); };
  const int interface = nice();
  int queued = 0;
  int helper = 0;
  CaptureWork::assistantQueue().sync([&] {
    queued = nice();
    std::thread([&] { helper = nice(); }).join();
  });
  EXPECT_EQ(queued, std::min(interface + 10, 19));
  EXPECT_EQ(helper, queued);
  int users = 0;
  CaptureWork::queue().sync([&] { users = nice(); });
  EXPECT_EQ(users, interface) << "the user's own captures keep the interface's priority";
}

// Small is judged by the work: a picture well under the limit with a long stroke over it draws for seconds.
TEST(CaptureWork, ADocumentIsSmallByItsWorkNotOnlyItsPixels) {
  const CaptureDocument plain = testsupport::documentWith(QSize(1000, 1000), QSizeF(1000, 1000));
  const auto marked = [&](int marks, int pointsEach) {
    CaptureDocument document = plain;
    std::vector<QPointF> points;
    for (int i = 0; i < pointsEach; ++i) points.emplace_back(10 + (i % 900), 10 + (i / 900) % 900);
    for (int i = 0; i < marks; ++i)
      document.annotations.emplace_back(AnnotationTool::brush, RgbaColor::fromRgb(0xE0352B), StrokeSize::medium,
                                        QPointF(10, 10), QPointF(20, 20), AnnotationItem::Options{.points = points});
    return document;
  };
  const struct {
    const char* name;
    CaptureDocument document;
    bool inlineRun;
  } cases[] = {
      {"plain", plain, true},
      {"a few strokes", marked(5, 200), true},
      {"one brush of 100,000 points", marked(1, 100'000), false},
      {"ten thousand marks", marked(10'000, 0), false},
  };
  for (const auto& c : cases) {
    bool ran = false;
    EXPECT_EQ(CaptureWork::perform<int>(c.document, QStringLiteral("Saving screenshot…"), [] { return 1; },
                                        [&](int) { ran = true; }),
              c.inlineRun)
        << c.name;
    EXPECT_EQ(ran, c.inlineRun) << c.name;
    ASSERT_TRUE(processEventsUntil(idle));
  }
}

TEST(CaptureWork, ASmallJobBehindALargeOneIsQueuedAndCompletesAfterIt) {
  std::vector<int> order;
  EXPECT_FALSE(runJob(4'000'001, order, 1));
  EXPECT_FALSE(runJob(10, order, 2));
  EXPECT_EQ(CaptureWork::pendingCount(), 2);
  ASSERT_TRUE(processEventsUntil(idle));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(CaptureWork, AHoldCountsLikeAJobAndReleasesOnce) {
  auto release = CaptureWork::hold();
  EXPECT_EQ(CaptureWork::pendingCount(), 1);
  std::vector<int> order;
  EXPECT_FALSE(runJob(10, order, 1)) << "a small job during a hold is queued";
  bool waited = false;
  CaptureWork::afterPending([&] { waited = true; });
  ASSERT_TRUE(processEventsUntil([&] { return !order.empty(); }));
  EXPECT_FALSE(waited) << "the hold still counts";
  EXPECT_EQ(CaptureWork::pendingCount(), 1);
  release();
  release();
  EXPECT_EQ(CaptureWork::pendingCount(), 0);
  EXPECT_TRUE(waited);
}

TEST(CaptureWork, AfterPendingRunsAtOnceWhenIdleAndInOrderOtherwise) {
  std::vector<std::string> log;
  CaptureWork::afterPending([&] { log.push_back("now"); });
  EXPECT_EQ(log, std::vector<std::string>{"now"});
  std::vector<int> order;
  runJob(5'000'000, order, 1);
  runJob(5'000'000, order, 2);
  CaptureWork::afterPending([&] {
    log.push_back("first " + std::to_string(order.size()));
    CaptureWork::afterPending([&] { log.push_back("nested"); });
  });
  CaptureWork::afterPending([&] { log.push_back("second"); });
  ASSERT_TRUE(processEventsUntil([&] { return log.size() == 4; }));
  EXPECT_EQ(log, (std::vector<std::string>{"now", "first 2", "nested", "second"}));
}

TEST(CaptureWork, TheSlowNoticeShowsOnceAfterItsDelayAndGoesWithTheLastJob) {
  ManualClock clock;
  NoticeLog notices;
  auto release = CaptureWork::hold();
  std::vector<int> order;
  runJob(10, order, 1);
  runJob(10, order, 2);
  ASSERT_EQ(clock.due.size(), 2u);
  EXPECT_EQ(clock.due[0].first, std::chrono::milliseconds(300));
  EXPECT_TRUE(notices.events.empty()) << "nothing before the delay";
  clock.pass();
  EXPECT_EQ(notices.events, std::vector<std::string>{"show Saving screenshot…"});
  ASSERT_TRUE(processEventsUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(notices.events.size(), 1u) << "the hold keeps the card up";
  release();
  EXPECT_EQ(notices.events, (std::vector<std::string>{"show Saving screenshot…", "hide"}));
}

TEST(CaptureWork, AJobDoneBeforeTheDelayShowsNoNotice) {
  ManualClock clock;
  NoticeLog notices;
  std::vector<int> order;
  runJob(0, order, 1, true);
  ASSERT_TRUE(processEventsUntil(idle));
  clock.pass();
  EXPECT_TRUE(notices.events.empty());
}

}  // namespace
}  // namespace pictavo
