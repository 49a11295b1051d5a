#include "speech/local_speech_stream.h"

#include "platform/dispatch/dispatch_queue.h"
#include "speech/speech_decoder.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace pictavo {

namespace {

constexpr std::size_t maximumBufferedSamples = std::size_t(LocalSpeechStream::maximumLagSeconds) * speechSampleRate;

QString runningText(const QStringList& finals, const QString& volatileText) {
  QStringList parts = finals;
  if (!volatileText.isEmpty()) parts << volatileText;
  return parts.join(u' ');
}

}  // namespace

// The audio on its way from the main thread to the recogniser.
struct LocalSpeechStream::Feed {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::vector<std::int16_t>> chunks;
  std::size_t buffered = 0;
  bool closed = false;     // no more audio comes
  bool cancelled = false;  // stop at once

  // The next chunk; none once the audio has ended or the stream was cancelled.
  std::optional<std::vector<std::int16_t>> next() {
    std::unique_lock lock(mutex);
    wake.wait(lock, [this] { return cancelled || closed || !chunks.empty(); });
    if (cancelled || chunks.empty()) return std::nullopt;
    auto chunk = std::move(chunks.front());
    chunks.pop_front();
    buffered -= chunk.size();
    return chunk;
  }
  bool isCancelled() {
    std::lock_guard lock(mutex);
    return cancelled;
  }
  void stop(bool cancel) {
    {
      std::lock_guard lock(mutex);
      closed = true;
      cancelled = cancelled || cancel;
    }
    wake.notify_all();
  }
};

// The recognisers whose threads still run, so that quitting can stop them and wait for them.
struct LocalSpeechStream::Running {
  std::mutex mutex;
  std::condition_variable ended;
  std::vector<std::weak_ptr<Feed>> feeds;
  int threads = 0;
};

LocalSpeechStream::Running& LocalSpeechStream::running() {
  static auto* threads = new Running;  // kept: a recogniser thread may outlive the statics
  return *threads;
}

bool LocalSpeechStream::stopAll(std::chrono::milliseconds bound) {
  Running& all = running();
  std::unique_lock lock(all.mutex);
  for (const auto& weak : all.feeds) {
    if (const auto feed = weak.lock()) feed->stop(true);
  }
  all.feeds.clear();
  return all.ended.wait_for(lock, bound, [&all] { return all.threads == 0; });
}

// Lives as long as the stream; events posted to the main queue reach the stream only while it does.
struct LocalSpeechStream::Delivery {
  LocalSpeechStream* stream = nullptr;
};

LocalSpeechStream::LocalSpeechStream(QString locale)
    : locale_(std::move(locale)), delivery_(std::make_shared<Delivery>(Delivery{this})) {}

LocalSpeechStream::~LocalSpeechStream() {
  delivery_->stream = nullptr;
  if (feed_) feed_->stop(true);
}

void LocalSpeechStream::deliver(const SpeechStreamEvent& event) {
  if (ended_) return;
  if (event.kind == SpeechStreamEvent::Kind::finished || event.kind == SpeechStreamEvent::Kind::failed) ended_ = true;
  if (const auto& handler = onEvent()) handler(event);
}

void LocalSpeechStream::start(const QByteArray&) {
  if (feed_ || ended_) return;
  feed_ = std::make_shared<Feed>();
  const auto post = [delivery = std::weak_ptr<Delivery>(delivery_)](SpeechStreamEvent event) {
    MainQueue::async([delivery, event] {
      if (const auto alive = delivery.lock(); alive && alive->stream) alive->stream->deliver(event);
    });
  };
  {
    Running& all = running();
    std::lock_guard lock(all.mutex);
    std::erase_if(all.feeds, [](const auto& feed) { return feed.expired(); });
    all.feeds.push_back(feed_);
    ++all.threads;
  }
  // The recogniser holds the feed, never the stream: a stream dropped while it runs hears nothing more.
  std::thread([feed = feed_, post] {
    // Counted out once everything below, the decoder included, is gone.
    struct Counted {
      ~Counted() {
        Running& all = running();
        {
          std::lock_guard lock(all.mutex);
          --all.threads;
        }
        all.ended.notify_all();
      }
    } counted;
    const auto decoder = SpeechDecoder::make(SpeechDecoder::Silence::removed);
    if (!decoder || !decoder->startUtterance()) {
      if (!feed->isCancelled()) post(SpeechStreamEvent::failed({SonioxFailure::Kind::refused, std::nullopt}));
      return;
    }
    QStringList finals;
    QString heard, volatileText;
    bool inUtterance = false;
    const auto closeUtterance = [&] {
      if (!decoder->endUtterance()) return false;
      if (const QString text = decoder->hypothesis(); !text.isEmpty()) finals << text;
      volatileText.clear();
      inUtterance = false;
      return true;
    };
    bool working = true;
    while (auto chunk = feed->next()) {
      if (!decoder->process(*chunk)) {
        working = false;
        break;
      }
      if (decoder->inSpeech()) {
        inUtterance = true;
        volatileText = decoder->hypothesis();
      } else if (inUtterance && (!closeUtterance() || !decoder->startUtterance())) {
        working = false;
        break;
      }
      if (const QString text = runningText(finals, volatileText); text != heard) post(SpeechStreamEvent::words(heard = text));
    }
    if (feed->isCancelled()) return;
    if (working && closeUtterance())
      post(SpeechStreamEvent::finished(runningText(finals, {})));
    else
      post(SpeechStreamEvent::failed({SonioxFailure::Kind::refused, std::nullopt}));
  }).detach();
}

void LocalSpeechStream::send(std::span<const std::int16_t> samples) {
  if (ended_ || samples.empty() || !feed_) return;
  bool overflow = false;
  {
    std::lock_guard lock(feed_->mutex);
    if (feed_->closed) return;
    if (feed_->buffered + samples.size() > maximumBufferedSamples) {
      overflow = true;
    } else {
      feed_->chunks.emplace_back(samples.begin(), samples.end());
      feed_->buffered += samples.size();
    }
  }
  if (!overflow) {
    feed_->wake.notify_all();
    return;
  }
  // Too far behind to catch up: end now rather than hold ever more audio.
  feed_->stop(true);
  MainQueue::async([delivery = std::weak_ptr<Delivery>(delivery_)] {
    if (const auto alive = delivery.lock(); alive && alive->stream)
      alive->stream->deliver(SpeechStreamEvent::failed({SonioxFailure::Kind::refused, std::nullopt}));
  });
}

void LocalSpeechStream::finish() {
  if (feed_) feed_->stop(false);
}

void LocalSpeechStream::cancel() {
  if (ended_) return;
  ended_ = true;
  if (feed_) feed_->stop(true);
}

}  // namespace pictavo
