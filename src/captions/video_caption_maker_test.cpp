#include "captions/video_caption_maker.h"

#include "platform/dispatch/dispatch_queue.h"
#include "speech/speech_test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace pictavo {
namespace {

bool settleUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(120000);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

TEST(VideoCaptionMaker, LiveOperationsAnswerOnTheMainThread) {
  const VideoCaptionMaker maker = VideoCaptionMaker::live();
  std::optional<QStringList> languages;
  maker.languages([&](QStringList list) {
    EXPECT_TRUE(MainQueue::isMainThread());
    languages = list;
  });
  std::optional<CaptionTranscriber::Availability> availability;
  maker.availability(QStringLiteral("en-US"), [&](CaptionTranscriber::Availability a) { availability = a; });
  ASSERT_TRUE(settleUntil([&] { return languages && availability; }));
  EXPECT_EQ(*languages, QStringList{"en-US"});
  EXPECT_EQ(*availability, CaptionTranscriber::Availability::ready);
}

TEST(VideoCaptionMaker, TranscribesAndCanBeCalledOff) {
  QTemporaryDir folder;
  const QString movie = folder.filePath("take.mkv");
  ASSERT_TRUE(speechtest::makeSpeechMovie(movie, {.text = {}, .offset = 0}));
  const VideoCaptionMaker maker = VideoCaptionMaker::live();
  std::optional<VideoCaptionMaker::Result> made;
  std::vector<double> progress;  // from the work's thread, read once it has answered
  maker.transcribe(movie.toStdString(), QStringLiteral("en-US"), 4.0, [&](double share) { progress.push_back(share); },
                   [&](VideoCaptionMaker::Result result) {
                     EXPECT_TRUE(MainQueue::isMainThread());
                     made = std::move(result);
                   });
  ASSERT_TRUE(settleUntil([&] { return made.has_value(); }));
  ASSERT_TRUE(*made) << made->error().message().toStdString();
  EXPECT_TRUE((*made)->words.empty());
  // The extracted sound first, then the share of it heard, moving through the run up to the whole.
  ASSERT_GT(progress.size(), 2u);
  EXPECT_DOUBLE_EQ(progress.front(), 0.05);
  EXPECT_TRUE(std::ranges::is_sorted(progress));
  EXPECT_GT(progress.back(), 0.05);
  EXPECT_LE(progress.back(), 1.0);

  made.reset();
  const auto cancel = maker.transcribe(movie.toStdString(), QStringLiteral("en-US"), std::nullopt, {},
                                       [&](VideoCaptionMaker::Result result) { made = std::move(result); });
  *cancel = true;
  ASSERT_TRUE(settleUntil([&] { return made.has_value(); }));
  EXPECT_EQ(made->error(), CaptionTranscriber::cancellation());
}

}  // namespace
}  // namespace pictavo
