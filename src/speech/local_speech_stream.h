#pragma once

#include "speech/speech_stream.h"

#include <QString>

#include <chrono>
#include <memory>

namespace pictavo {

// On-device streaming recognition for spoken labels. The recogniser runs on a thread of its own; the decoder's
// voice detection closes utterances: a closed one is final text, the running one volatile. Audio waits in a
// bounded buffer: a recogniser 30 s behind ends the stream with its failure event.
class LocalSpeechStream final : public SpeechStream {
 public:
  static constexpr int maximumLagSeconds = 30;

  explicit LocalSpeechStream(QString locale);
  ~LocalSpeechStream() override;

  const QString& locale() const { return locale_; }

  // Before quitting: stops every running recogniser and waits up to `bound` for their threads to end. False
  // when one did not in time.
  static bool stopAll(std::chrono::milliseconds bound);

  void start(const QByteArray& configuration) override;
  void send(std::span<const std::int16_t> samples) override;
  void finish() override;
  void cancel() override;

 private:
  struct Feed;
  struct Delivery;
  struct Running;
  static Running& running();
  void deliver(const SpeechStreamEvent& event);

  QString locale_;
  std::shared_ptr<Feed> feed_;          // set by start
  std::shared_ptr<Delivery> delivery_;  // the main-thread end the recogniser posts to
  bool ended_ = false;
};

}  // namespace pictavo
