#pragma once

// The shared vocabulary of streaming speech recognition: a stream owned by one listening session, its events
// and failures, and the on-device source spoken labels fall back to. The remote service and the on-device
// recogniser implement these; spoken labels only listen through them.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace pictavo {

// The sample rate of all speech audio: 16-bit signed samples in the machine's order, one channel.
inline constexpr int speechSampleRate = 16000;

struct SonioxFailure {
  enum class Kind { refused, keyRejected, connection };
  Kind kind = Kind::connection;
  std::optional<int> status;  // of a refusal; none when unknown

  bool operator==(const SonioxFailure&) const = default;
};

struct SpeechStreamEvent {
  enum class Kind {
    words,     // the text heard so far, replacing the previous one
    endpoint,  // the speaker paused: the text and the seconds of audio heard
    finished,  // the final text; the last event
    failed,    // the last event
  };
  Kind kind = Kind::words;
  QString text;
  double heard = 0;
  SonioxFailure failure;

  static SpeechStreamEvent words(const QString& text) { return {Kind::words, text, 0, {}}; }
  static SpeechStreamEvent endpoint(const QString& text, double heard) { return {Kind::endpoint, text, heard, {}}; }
  static SpeechStreamEvent finished(const QString& text) { return {Kind::finished, text, 0, {}}; }
  static SpeechStreamEvent failed(SonioxFailure failure) { return {Kind::failed, {}, 0, failure}; }

  bool operator==(const SpeechStreamEvent&) const = default;
};

// A streaming recogniser. Every member is called on the main thread and returns at once; events arrive on the
// main thread.
class SpeechStream {
 public:
  using EventHandler = std::function<void(const SpeechStreamEvent&)>;

  virtual ~SpeechStream() = default;

  const EventHandler& onEvent() const { return onEvent_; }
  void setOnEvent(EventHandler handler) { onEvent_ = std::move(handler); }

  // Begins recognition; `configuration` is what a remote service expects (on-device streams ignore it).
  virtual void start(const QByteArray& configuration) = 0;
  // One chunk of audio at speechSampleRate.
  virtual void send(std::span<const std::int16_t> samples) = 0;
  // The audio has ended: the stream ends with its final event.
  virtual void finish() = 0;
  // Stops at once; no further events.
  virtual void cancel() = 0;

 private:
  EventHandler onEvent_;
};

// On-device recognition spoken labels fall back to. Called on the main thread.
class LocalSpeechSource {
 public:
  virtual ~LocalSpeechSource() = default;
  // Looks up, in the background, what can be recognised; returns at once.
  virtual void prepare() = 0;
  // On-device recognition can be offered now.
  virtual bool isReady() const = 0;
  // Why recognition cannot be offered now, for the log; empty while it can.
  virtual QString whyNotReady() const { return {}; }
  // A new stream, not started; none when recognition cannot be offered.
  virtual std::unique_ptr<SpeechStream> makeStream() = 0;
};

}  // namespace pictavo
