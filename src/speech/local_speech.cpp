#include "speech/local_speech.h"

#include "foundation/l10n/l10n.h"
#include "platform/dispatch/dispatch_queue.h"
#include "speech/local_speech_stream.h"
#include "speech/speech_decoder.h"
#include "speech/speech_recognizer_engine.h"

#include <QThreadPool>

namespace pictavo {

LocalSpeech& LocalSpeech::shared() {
  static auto* speech = new LocalSpeech;  // kept for the life of the process
  return *speech;
}

std::optional<QString> LocalSpeech::installedLanguage(const QStringList& candidates) {
  // The first candidate the recogniser serves decides; later ones are not tried.
  for (const QString& candidate : candidates)
    if (Speech::recognizerServes(candidate)) return SpeechDecoder::language;
  return std::nullopt;
}

LocalSpeech::LocalSpeech(Lookup lookup, Clock clock)
    : lookup_(std::move(lookup)), clock_(std::move(clock)), self_(std::make_shared<LocalSpeech*>(this)) {}

LocalSpeech::~LocalSpeech() { *self_ = nullptr; }

void LocalSpeech::prepare() {
  if (looking_) return;
  if (lookedAt_ && lookedAt_->secsTo(clock_()) <= 60) return;
  looking_ = true;
  QStringList candidates = L10n::preferredLanguages();
  candidates << L10n::appLanguage();
  QThreadPool::globalInstance()->start([lookup = lookup_, candidates, self = std::weak_ptr<LocalSpeech*>(self_)] {
    const auto found = lookup(candidates);
    MainQueue::async([self, found, candidates] {
      const auto alive = self.lock();
      if (!alive || !*alive) return;
      LocalSpeech& speech = **alive;
      speech.locale_ = found;
      speech.looking_ = false;
      speech.lookedAt_ = speech.clock_();
      speech.lookedFor_ = candidates;
    });
  });
}

QString LocalSpeech::whyNotReady() const {
  if (locale_) return {};
  if (looking_) return QStringLiteral("the on-device recogniser is still looking for an installed model");
  if (!lookedAt_) return QStringLiteral("the on-device recogniser has not looked for a model yet");
  return QStringLiteral("no installed speech model serves any of the languages %1").arg(lookedFor_.join(u", "));
}

std::unique_ptr<SpeechStream> LocalSpeech::makeStream() {
  if (!locale_) return nullptr;
  return std::make_unique<LocalSpeechStream>(*locale_);
}

}  // namespace pictavo
