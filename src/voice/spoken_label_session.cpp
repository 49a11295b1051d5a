#include "voice/spoken_label_session.h"

#include "foundation/l10n/l10n.h"
#include "voice/speech_languages.h"

#include <algorithm>
#include <cmath>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

// One second of audio per message to the recogniser.
constexpr std::size_t maximumPieceSamples = 16000;

std::int64_t orDefault(const std::optional<std::int64_t>& given, std::int64_t fallback) {
  return SpokenLabelFailure::clampedRetry(given.value_or(fallback));
}

}  // namespace

std::int64_t SpokenLabelFailure::clampedRetry(std::int64_t seconds) { return std::clamp<std::int64_t>(seconds, 0, 86'400); }

SpokenLabelFailure SpokenLabelFailure::fromKeyError(const VoiceKeyError& error) {
  switch (error.kind) {
    case VoiceKeyError::Kind::offline:
      return {Kind::offline, std::nullopt};
    case VoiceKeyError::Kind::invalidResponse:
      return {Kind::unavailable, std::nullopt};
    case VoiceKeyError::Kind::refused:
      break;
  }
  if (error.code == QLatin1String("rate_limited")) return {Kind::rateLimited, orDefault(error.retryAfter, 3600)};
  if (error.code == QLatin1String("quota_exceeded")) return {Kind::quotaExceeded, orDefault(error.retryAfter, 86400)};
  if (error.code == QLatin1String("not_configured")) return {Kind::unavailable, orDefault(error.retryAfter, 1800)};
  return {Kind::unavailable, error.retryAfter ? std::optional(clampedRetry(*error.retryAfter)) : std::nullopt};
}

SpokenLabelFailure SpokenLabelFailure::fromStreamFailure(const SonioxFailure& failure) {
  switch (failure.kind) {
    case SonioxFailure::Kind::keyRejected:  // only reaches here the second time
      return {Kind::unavailable, std::nullopt};
    case SonioxFailure::Kind::connection:
      return {Kind::offline, std::nullopt};
    case SonioxFailure::Kind::refused:
      break;
  }
  if (!failure.status) return {Kind::notHeard, std::nullopt};
  const int status = *failure.status;
  if (status == 401 || status == 402 || status == 403 || status >= 500) return {Kind::unavailable, std::nullopt};
  if (status == 429) return {Kind::unavailable, 60};
  return {Kind::notHeard, std::nullopt};
}

QString SpokenLabelFailure::message() const {
  switch (kind) {
    case Kind::unavailable:
      return L10n::localized(QStringLiteral("Spoken labels aren't available right now. Try again later."));
    case Kind::rateLimited: {
      const std::int64_t minutes = std::max<std::int64_t>(1, (retryAfter.value_or(0) + 59) / 60);
      return L10n::localized(QStringLiteral("You've spoken a lot of labels in the last hour. Try again in %1 min."))
          .arg(minutes);
    }
    case Kind::quotaExceeded:
      return L10n::localized(QStringLiteral("You've reached today's limit for spoken labels. Try again tomorrow."));
    case Kind::microphoneUnavailable:
      return L10n::localized(QStringLiteral("The microphone isn't available right now."));
    case Kind::notHeard:
      return L10n::localized(QStringLiteral("Couldn't hear that. Try again."));
    case Kind::offline:
      return L10n::localized(QStringLiteral("Couldn't connect. Check your internet connection."));
  }
  return {};
}

std::optional<std::int64_t> SpokenLabelFailure::pauseSeconds() const {
  switch (kind) {
    case Kind::rateLimited:
    case Kind::quotaExceeded:
      return clampedRetry(retryAfter.value_or(0));
    case Kind::unavailable:
      return clampedRetry(retryAfter.value_or(60));
    case Kind::offline:
      return 30;
    case Kind::microphoneUnavailable:
    case Kind::notHeard:
      return std::nullopt;
  }
  return std::nullopt;
}

SpokenLabelSession::SpokenLabelSession(QUuid shapeID, SpokenLabelServices services)
    : shapeID_(shapeID), services_(std::move(services)), self_(std::make_shared<SpokenLabelSession*>(this)) {}

SpokenLabelSession::~SpokenLabelSession() {
  *self_ = nullptr;
  for (auto& timer : timers_) timer.cancel();
  if (microphone_) microphone_->stop();
  if (stream_) stream_->cancel();
}

void SpokenLabelSession::after(std::chrono::milliseconds delay, std::function<void(SpokenLabelSession&)> work) {
  timers_.push_back(services_.clock().schedule(delay, [self = std::weak_ptr(self_), work = std::move(work)] {
    if (auto s = self.lock(); s && *s) work(**s);
  }));
}

void SpokenLabelSession::start() {
  auto self = std::weak_ptr(self_);
  microphone_ = services_.makeMicrophone ? services_.makeMicrophone() : nullptr;
  if (!microphone_) {
    end(SpokenLabelFailure{SpokenLabelFailure::Kind::microphoneUnavailable, std::nullopt});
    return;
  }
  microphone_->start(
      [self](const std::vector<std::int16_t>& samples, double level, double seconds) {
        if (auto s = self.lock(); s && *s) (*s)->handleChunk(samples, level, seconds);
      },
      [self] {
        if (auto s = self.lock(); s && *s && (*s)->phase_ != Phase::ended) {
          (*s)->end(SpokenLabelFailure{SpokenLabelFailure::Kind::microphoneUnavailable, std::nullopt});
        }
      });
  after(6500ms, [](SpokenLabelSession& s) {
    if (s.phase_ == Phase::listening && !s.autoStop_.hasHeard()) s.end(Empty{});
  });
  after(31s, [](SpokenLabelSession& s) {
    if (s.phase_ == Phase::listening) s.stop();
  });
  if (phase_ != Phase::ended) connect();
}

void SpokenLabelSession::handleChunk(const std::vector<std::int16_t>& samples, double level, double seconds) {
  if (phase_ == Phase::ended || audioEnded_) return;
  recorded_.insert(recorded_.end(), samples.begin(), samples.end());
  recordedSeconds_ += seconds;
  if (phase_ == Phase::transcribing) {
    sendPendingAudio();
    return;
  }
  level_ = level;
  const auto decision = autoStop_.update(level, seconds);
  if (onLevel) onLevel();
  if (autoStop_.quiet == 0) speechEnd_ = recordedSeconds_;
  sendPendingAudio();
  if (phase_ == Phase::ended) return;
  if (endpointHeard_) {
    if (autoStop_.quiet == 0) {
      endpointHeard_ = false;
    } else if (autoStop_.quiet >= 1) {
      finish(Empty{});
      return;
    }
  }
  if (decision == SpokenLabelAutoStop::Decision::finish) stop();
  else if (decision == SpokenLabelAutoStop::Decision::giveUp) end(Empty{});
}

bool SpokenLabelSession::goLocal() {
  if (isLocal_ || phase_ == Phase::ended || !services_.local) return false;
  auto stream = services_.local->makeStream();
  if (!stream) return false;
  isLocal_ = true;
  key_.reset();
  use(std::move(stream), QByteArray());
  return true;
}

void SpokenLabelSession::connect() {
  if (!services_.keys || !services_.makeStream || services_.keys->isPaused()) {
    if (goLocal()) return;
    if (!services_.keys || !services_.makeStream || !services_.keys->hasRelay()) {
      // Nothing may leave the computer and nothing on it can listen.
      fail({SpokenLabelFailure::Kind::unavailable, std::nullopt});
      return;
    }
  }
  services_.keys->fetch([self = std::weak_ptr(self_), keys = services_.keys](const VoiceKeyClient::Result& result) {
    if (auto s = self.lock(); s && *s) (*s)->keyArrived(result);
    else if (result) keys->giveBack(*result);  // nothing was sent with it
  });
}

void SpokenLabelSession::keyArrived(const VoiceKeyClient::Result& result) {
  if (phase_ == Phase::ended || isLocal_) {
    if (result && services_.keys) services_.keys->giveBack(*result);
    return;
  }
  if (!result) {
    fail(SpokenLabelFailure::fromKeyError(result.error()));
    return;
  }
  auto stream = services_.makeStream ? services_.makeStream(*result) : nullptr;
  if (!stream) {
    services_.keys->giveBack(*result);
    fail({SpokenLabelFailure::Kind::unavailable, std::nullopt});
    return;
  }
  key_ = *result;
  const QStringList languages = services_.languages ? services_.languages() : QStringList();
  use(std::move(stream), SonioxConfig::data(result->model, languages).value_or(QByteArray()));
}

void SpokenLabelSession::use(std::unique_ptr<SpeechStream> stream, const QByteArray& configuration) {
  if (stream_) stream_->cancel();
  ++quietGeneration_;
  SpeechStream* raw = stream.get();
  stream->setOnEvent([self = std::weak_ptr(self_), raw](const SpeechStreamEvent& event) {
    auto s = self.lock();
    if (s && *s && (*s)->stream_.get() == raw) (*s)->handle(event);
  });
  stream_ = std::move(stream);
  stream_->start(configuration);
  sentSamples_ = 0;
  sendPendingAudio();
  if (audioEnded_ && stream_) {
    stream_->finish();
    armQuietTimer();
  }
}

void SpokenLabelSession::sendPendingAudio() {
  if (!stream_) return;
  // Silence never reaches the remote service.
  if (!isLocal_ && !autoStop_.hasHeard()) return;
  while (stream_ && sentSamples_ < recorded_.size()) {
    const std::size_t end = std::min(sentSamples_ + maximumPieceSamples, recorded_.size());
    const std::span<const std::int16_t> piece(recorded_.data() + sentSamples_, end - sentSamples_);
    sentSamples_ = end;
    stream_->send(piece);
  }
}

void SpokenLabelSession::handle(const SpeechStreamEvent& event) {
  switch (event.kind) {
    case SpeechStreamEvent::Kind::words: {
      const QString text = services_.script ? services_.script(event.text) : event.text;
      if (text == words_) return;
      words_ = text;
      endpointHeard_ = false;
      if (!text.trimmed().isEmpty()) {
        autoStop_.heardWords = true;
        autoStop_.silence = 0;
      }
      if (audioEnded_) armQuietTimer();
      if (onChange) onChange();
      return;
    }
    case SpeechStreamEvent::Kind::endpoint:
      if (event.heard < speechEnd_ - 0.1) return;  // the end of earlier speech
      if (phase_ == Phase::listening) {
        endpointHeard_ = true;
        if (autoStop_.quiet >= 1) finish(Empty{});
      } else if (phase_ == Phase::transcribing) {
        finish(SpokenLabelFailure{SpokenLabelFailure::Kind::notHeard, std::nullopt});
      }
      return;
    case SpeechStreamEvent::Kind::finished: {
      const QString text = (services_.script ? services_.script(event.text) : event.text).trimmed();
      const Outcome fallback = autoStop_.hasHeard()
                                   ? Outcome(SpokenLabelFailure{SpokenLabelFailure::Kind::notHeard, std::nullopt})
                                   : Outcome(Empty{});
      if (!text.isEmpty()) end(Heard{text});
      else if (isLocal_) finish(fallback);
      else end(fallback);
      return;
    }
    case SpeechStreamEvent::Kind::failed:
      if (event.failure.kind == SonioxFailure::Kind::keyRejected && !isLocal_ && !triedNewKey_) {
        triedNewKey_ = true;
        if (key_ && services_.keys) services_.keys->discard(*key_);
        key_.reset();
        if (stream_) stream_->cancel();
        stream_.reset();
        ++quietGeneration_;
        connect();
        return;
      }
      if (isLocal_) {
        finish(SpokenLabelFailure{SpokenLabelFailure::Kind::notHeard, std::nullopt});
        return;
      }
      fail(SpokenLabelFailure::fromStreamFailure(event.failure));
      return;
  }
}

void SpokenLabelSession::fail(const SpokenLabelFailure& failure) {
  if (!isLocal_ && phase_ != Phase::ended && goLocal()) {
    if (const auto pause = failure.pauseSeconds(); pause && services_.keys) {
      services_.keys->pause(failure.kind == SpokenLabelFailure::Kind::offline, *pause);
    }
    return;
  }
  finish(failure);
}

void SpokenLabelSession::stop() {
  if (phase_ != Phase::listening) return;
  if (!autoStop_.hasHeard() && !isLocal_) {
    end(Empty{});
    return;
  }
  phase_ = Phase::transcribing;
  if (microphone_) microphone_->stop();
  microphone_.reset();
  if (onChange) onChange();
  after(100ms, [](SpokenLabelSession& s) {
    if (s.phase_ != Phase::transcribing) return;
    s.audioEnded_ = true;
    if (s.stream_) {
      s.stream_->finish();
      s.armQuietTimer();
    }
  });
  after(2600ms, [](SpokenLabelSession& s) {
    if (s.phase_ == Phase::transcribing && s.words_.trimmed().isEmpty()) s.goLocal();
  });
  after(20100ms, [](SpokenLabelSession& s) {
    if (s.phase_ == Phase::transcribing) s.finish(SpokenLabelFailure{SpokenLabelFailure::Kind::notHeard, std::nullopt});
  });
}

void SpokenLabelSession::armQuietTimer() {
  const int generation = ++quietGeneration_;
  after(6s, [generation](SpokenLabelSession& s) {
    if (s.phase_ == Phase::transcribing && s.quietGeneration_ == generation) {
      s.finish(SpokenLabelFailure{SpokenLabelFailure::Kind::notHeard, std::nullopt});
    }
  });
}

void SpokenLabelSession::finish(const Outcome& orElse) {
  const QString trimmed = words_.trimmed();
  end(trimmed.isEmpty() ? orElse : Outcome(Heard{trimmed}));
}

void SpokenLabelSession::end(const Outcome& outcome) {
  if (phase_ == Phase::ended) return;
  phase_ = Phase::ended;
  for (auto& timer : timers_) timer.cancel();
  timers_.clear();
  if (microphone_) microphone_->stop();
  microphone_.reset();
  if (stream_) stream_->cancel();
  stream_.reset();
  const bool unused = std::holds_alternative<Empty>(outcome) || std::holds_alternative<Cancelled>(outcome);
  if (unused && !isLocal_ && sentSamples_ == 0 && key_ && services_.keys) services_.keys->giveBack(*key_);
  recorded_.clear();
  recorded_.shrink_to_fit();
  if (onEnd) onEnd(outcome);
}

}  // namespace pictavo
