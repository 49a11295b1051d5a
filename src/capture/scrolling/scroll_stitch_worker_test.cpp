#include "capture/scrolling/scroll_page_fixture.h"
#include "capture/scrolling/scroll_stitch_worker.h"
#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using testsupport::scrollPage;
using testsupport::viewport;
using Outcome = ScrollStitchWorker::OutcomeKind;
using Result = ScrollStitchWorker::Result;

struct Collected {
  std::vector<Result> results;
  std::function<void(Result)> add() {
    return [this](Result result) { results.push_back(std::move(result)); };
  }
  void waitFor(std::size_t count) {
    ASSERT_TRUE(processEventsUntil([&] { return results.size() >= count; }));
  }
};

TEST(ScrollStitchWorkerTest, ResultsComeBackInOrderWithTheirOutcomes) {
  const QImage page = scrollPage(400, 3000);
  const auto worker = ScrollStitchWorker::make(viewport(page, 0, 600), 60'000, std::nullopt);
  EXPECT_EQ(worker->initial().state.frameCount, 1);
  EXPECT_EQ(worker->initial().thumbnail.size(), QSize(192, 288));

  QImage unrelated = scrollPage(400, 600, 99);
  Collected got;
  worker->perform(ScrollStitchWorker::Append{viewport(page, 300, 600), {}, {}}, got.add());
  worker->perform(ScrollStitchWorker::Append{viewport(page, 300, 600), {}, {}}, got.add());
  worker->perform(ScrollStitchWorker::Append{unrelated, {}, {}}, got.add());
  worker->perform(ScrollStitchWorker::Append{viewport(page, 600, 600), {}, {}}, got.add());
  worker->perform(ScrollStitchWorker::RemoveLast{}, got.add());
  worker->perform(ScrollStitchWorker::RestitchLast{200}, got.add());
  got.waitFor(6);

  const std::vector<Outcome> kinds = {Outcome::appended, Outcome::duplicate, Outcome::failed,
                                   Outcome::appended, Outcome::removed,   Outcome::notRemoved};
  for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(got.results[i].outcome.kind, kinds[i]) << i;
  EXPECT_EQ(got.results[1].thumbnail.cacheKey(), got.results[0].thumbnail.cacheKey());
  EXPECT_EQ(got.results[1].state.frameBottoms, got.results[0].state.frameBottoms);
  EXPECT_EQ(got.results[2].outcome.error->kind, StitchError::Kind::noOverlap);
  EXPECT_EQ(got.results[2].outcome.frame.cacheKey(), unrelated.cacheKey());
  EXPECT_EQ(got.results[2].state.frameCount, 2);
  EXPECT_EQ(got.results[3].state.frameBottoms, (std::vector<int>{600, 900, 1200}));
  EXPECT_EQ(got.results[4].state.frameCount, 2);
  EXPECT_EQ(got.results[4].thumbnail.height(), 192 * 900 / 400);
}

TEST(ScrollStitchWorkerTest, NothingToRemoveFromOneFrame) {
  const auto worker = ScrollStitchWorker::make(scrollPage(300, 400), 60'000, std::nullopt);
  Collected got;
  worker->perform(ScrollStitchWorker::RemoveLast{}, got.add());
  worker->perform(ScrollStitchWorker::RestitchLast{100}, got.add());
  got.waitFor(2);
  EXPECT_EQ(got.results[0].outcome.kind, Outcome::notRemoved);
  EXPECT_EQ(got.results[1].outcome.kind, Outcome::notRemoved);
}

TEST(ScrollStitchWorkerTest, ThumbnailSizes) {
  EXPECT_EQ(ScrollStitchWorker::thumbnail(QImage(100, 3, QImage::Format_RGB32), 10)->size(), QSize(10, 1));
  EXPECT_EQ(ScrollStitchWorker::preview(QImage(5000, 400, QImage::Format_RGB32), ScrollAxis::horizontal)->size(),
            QSize(640, 51));
  EXPECT_EQ(ScrollStitchWorker::preview(QImage(300, 100, QImage::Format_RGB32), ScrollAxis::horizontal)->size(),
            QSize(300, 100));
  EXPECT_EQ(ScrollStitchWorker::preview(QImage(800, 2400, QImage::Format_RGB32), ScrollAxis::vertical)->size(),
            QSize(192, 576));
}

}  // namespace
}  // namespace pictavo
