#include "capture/scrolling/scroll_page_fixture.h"
#include "capture/scrolling/scroll_stitch_worker.h"
#include "platform/testing/event_loop.h"

#include <QColorSpace>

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

// The thumbnail is in sRGB: frames grabbed in another colour space are converted, untagged ones taken as sRGB.
TEST(ScrollStitchWorkerTest, ThumbnailsAreInSRGB) {
  struct Case {
    const char* name;
    QColorSpace space;
  };
  for (const Case& c : {Case{"Adobe RGB", QColorSpace(QColorSpace::AdobeRgb)}, Case{"untagged", QColorSpace()}}) {
    SCOPED_TRACE(c.name);
    QImage frame(400, 600, QImage::Format_RGB32);
    frame.fill(QColor(200, 120, 60));
    frame.setColorSpace(c.space);
    const QColor expected = c.space.isValid() ? frame.convertedToColorSpace(QColorSpace::SRgb).pixelColor(0, 0)
                                              : frame.pixelColor(0, 0);
    if (c.space.isValid()) {
      ASSERT_NE(expected, QColor(200, 120, 60)) << "the conversion changes this colour";
    }
    const auto thumbnail = ScrollStitchWorker::thumbnail(frame, 192);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->colorSpace(), QColorSpace(QColorSpace::SRgb));
    const QColor shown = thumbnail->pixelColor(96, 144);
    EXPECT_LE(std::abs(shown.red() - expected.red()) + std::abs(shown.green() - expected.green()) +
                  std::abs(shown.blue() - expected.blue()),
              3)
        << shown.name().toStdString() << " for " << expected.name().toStdString();
  }
}

}  // namespace
}  // namespace pictavo
