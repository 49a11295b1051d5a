#pragma once

#include "foundation/widgets/timing/main_timers.h"
#include "speech/speech_stream.h"
#include "voice/microphone_capture.h"
#include "voice/spoken_label_auto_stop.h"
#include "voice/voice_key_client.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace pictavo {

enum class MicrophoneStatus { notDetermined, restricted, denied, authorized };

// Why a spoken label failed, with the sentence the user sees.
struct SpokenLabelFailure {
  enum class Kind { unavailable, rateLimited, quotaExceeded, microphoneUnavailable, notHeard, offline };
  Kind kind = Kind::notHeard;
  std::optional<std::int64_t> retryAfter;  // seconds, clamped to 0...86400

  static SpokenLabelFailure fromKeyError(const VoiceKeyError& error);
  static SpokenLabelFailure fromStreamFailure(const SonioxFailure& failure);
  static std::int64_t clampedRetry(std::int64_t seconds);
  QString message() const;
  // How long the key client rests after this failure; none for failures that are not the relay's.
  std::optional<std::int64_t> pauseSeconds() const;
  bool operator==(const SpokenLabelFailure&) const = default;
};

// What a spoken-label session needs from the world; the live record wires the application's own.
struct SpokenLabelServices {
  std::function<MicrophoneStatus()> microphoneStatus;
  std::function<void(std::function<void(bool)>)> requestMicrophone;
  // Lists the sound server's sources again, off the main thread, then runs its argument on the main thread: a
  // microphone plugged in since the last listing counts.
  std::function<void(std::function<void()>)> refreshMicrophone;
  std::function<std::unique_ptr<SpeechMicrophone>()> makeMicrophone;
  // None when this build cannot reach the remote service.
  std::function<std::unique_ptr<SpeechStream>(const VoiceKey&)> makeStream;
  VoiceKeyClient* keys = nullptr;
  std::function<QStringList()> languages;
  std::function<QString(const QString&)> script;
  LocalSpeechSource* local = nullptr;
  MainTimers* timers = nullptr;  // the shared ones when none

  MainTimers& clock() const { return timers ? *timers : MainTimers::shared(); }
};

// Listens for the label of one shape: records, lets its auto-stop decide when the speaker is done, streams to
// a recogniser (the remote service with a key, else on-device) and ends once with an outcome. Main thread.
class SpokenLabelSession {
 public:
  enum class Phase { listening, transcribing, ended };
  struct Heard {
    QString text;
    bool operator==(const Heard&) const = default;
  };
  struct Empty {
    bool operator==(const Empty&) const = default;
  };
  struct Cancelled {
    bool operator==(const Cancelled&) const = default;
  };
  using Outcome = std::variant<Heard, SpokenLabelFailure, Empty, Cancelled>;

  SpokenLabelSession(QUuid shapeID, SpokenLabelServices services);
  ~SpokenLabelSession();
  SpokenLabelSession(const SpokenLabelSession&) = delete;
  SpokenLabelSession& operator=(const SpokenLabelSession&) = delete;

  void start();
  void stop();
  void end(const Outcome& outcome);

  bool holdsUnusedKey() const { return phase_ == Phase::listening && !isLocal_ && key_ && sentSamples_ == 0; }
  const QUuid& shapeID() const { return shapeID_; }
  Phase phase() const { return phase_; }
  const QString& words() const { return words_; }
  double level() const { return level_; }
  const SpokenLabelAutoStop& autoStop() const { return autoStop_; }
  bool isLocal() const { return isLocal_; }
  std::optional<QString> guide;

  std::function<void()> onChange;
  std::function<void()> onLevel;
  std::function<void(const Outcome&)> onEnd;

  // Where microphone chunks go; public for the microphone's callback and tests.
  void handleChunk(const std::vector<std::int16_t>& samples, double level, double seconds);

 private:
  void connect();
  void keyArrived(const VoiceKeyClient::Result& result);
  void use(std::unique_ptr<SpeechStream> stream, const QByteArray& configuration);
  bool goLocal();
  void sendPendingAudio();
  void handle(const SpeechStreamEvent& event);
  void fail(const SpokenLabelFailure& failure);
  void armQuietTimer();
  void finish(const Outcome& orElse);
  void after(std::chrono::milliseconds delay, std::function<void(SpokenLabelSession&)> work);

  QUuid shapeID_;
  Phase phase_ = Phase::listening;
  SpokenLabelAutoStop autoStop_;
  QString words_;
  double level_ = 0;
  SpokenLabelServices services_;
  std::unique_ptr<SpeechMicrophone> microphone_;
  std::unique_ptr<SpeechStream> stream_;
  std::optional<VoiceKey> key_;
  std::vector<std::int16_t> recorded_;
  std::size_t sentSamples_ = 0;
  bool audioEnded_ = false;
  bool triedNewKey_ = false;
  int quietGeneration_ = 0;
  bool isLocal_ = false;
  bool endpointHeard_ = false;
  double recordedSeconds_ = 0;
  double speechEnd_ = 0;
  std::vector<MainTimers::Handle> timers_;
  std::shared_ptr<SpokenLabelSession*> self_;
};

}  // namespace pictavo
