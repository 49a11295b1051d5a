#include "captions/video_caption_maker.h"

#include "platform/dispatch/dispatch_queue.h"
#include "speech/speech_test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
  std::atomic<int> progressCalls = 0;
  maker.transcribe(movie.toStdString(), QStringLiteral("en-US"), 4.0, [&](double) { ++progressCalls; },
                   [&](VideoCaptionMaker::Result result) {
                     EXPECT_TRUE(MainQueue::isMainThread());
                     made = std::move(result);
                   });
  ASSERT_TRUE(settleUntil([&] { return made.has_value(); }));
  ASSERT_TRUE(*made) << made->error().message().toStdString();
  EXPECT_TRUE((*made)->words.empty());
  EXPECT_EQ(progressCalls, 2);

  made.reset();
  const auto cancel = maker.transcribe(movie.toStdString(), QStringLiteral("en-US"), std::nullopt, {},
                                       [&](VideoCaptionMaker::Result result) { made = std::move(result); });
  *cancel = true;
  ASSERT_TRUE(settleUntil([&] { return made.has_value(); }));
  EXPECT_EQ(made->error(), CaptionTranscriber::cancellation());
}

}  // namespace
}  // namespace pictavo
