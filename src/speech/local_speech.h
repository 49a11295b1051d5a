#pragma once

#include "speech/speech_stream.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace pictavo {

// The on-device recogniser spoken labels fall back to: looks up, at most once a minute and in the background,
// the first of the user's languages that an installed model serves, and hands out streams for it. Main thread.
class LocalSpeech final : public LocalSpeechSource {
 public:
  // The languages to try, most wanted first; the installed model's language for one of them, or none.
  using Lookup = std::function<std::optional<QString>(const QStringList& candidates)>;
  using Clock = std::function<QDateTime()>;

  static LocalSpeech& shared();
  // The live lookup over the installed models.
  static std::optional<QString> installedLanguage(const QStringList& candidates);

  explicit LocalSpeech(Lookup lookup = installedLanguage, Clock clock = QDateTime::currentDateTimeUtc);
  ~LocalSpeech() override;

  void prepare() override;
  bool isReady() const override { return locale_.has_value(); }
  QString whyNotReady() const override;
  std::unique_ptr<SpeechStream> makeStream() override;

  const std::optional<QString>& locale() const { return locale_; }
  bool looking() const { return looking_; }

 private:
  Lookup lookup_;
  Clock clock_;
  std::optional<QString> locale_;
  bool looking_ = false;
  std::optional<QDateTime> lookedAt_;
  QStringList lookedFor_;
  std::shared_ptr<LocalSpeech*> self_;  // what the background lookup reports back through
};

}  // namespace pictavo
