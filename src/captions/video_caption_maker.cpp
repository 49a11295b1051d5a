#include "captions/video_caption_maker.h"

#include "platform/dispatch/dispatch_queue.h"

#include <QThreadPool>

namespace pictavo {

namespace {

template <typename Work>
void offMain(Work work) {
  QThreadPool::globalInstance()->start(std::move(work));
}

}  // namespace

VideoCaptionMaker VideoCaptionMaker::live() {
  VideoCaptionMaker maker;
  maker.languages = [](std::function<void(QStringList)> done) {
    offMain([done = std::move(done)] { MainQueue::async([done, list = CaptionTranscriber::languages()] { done(list); }); });
  };
  maker.availability = [](const QString& locale, std::function<void(CaptionTranscriber::Availability)> done) {
    offMain([locale, done = std::move(done)] {
      MainQueue::async([done, answer = CaptionTranscriber::availability(locale)] { done(answer); });
    });
  };
  maker.transcribe = [](const std::filesystem::path& movie, const QString& locale, std::optional<double> duration,
                        CaptionTranscriber::Progress progress, std::function<void(Result)> done) {
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    offMain([=, done = std::move(done), progress = std::move(progress)] {
      Result result = CaptionTranscriber::transcribe({movie, locale, duration, std::nullopt, true, progress}, *cancel);
      MainQueue::async([done, result = std::move(result)] { done(result); });
    });
    return cancel;
  };
  return maker;
}

VideoCaptionMaker& VideoCaptionMaker::shared() {
  static VideoCaptionMaker maker = live();
  return maker;
}

}  // namespace pictavo
