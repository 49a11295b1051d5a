#pragma once

#include "foundation/widgets/timing/main_timers.h"
#include "speech/speech_stream.h"
#include "voice/voice_key_client.h"

#include <QByteArray>
#include <QString>

class QSslConfiguration;

#include <functional>
#include <memory>
#include <optional>

namespace pictavo {

// The remote service's replies folded into confirmed text and a preview.
struct SonioxTranscript {
  QString confirmed;
  QString preview;
  bool finished = false;
  bool finalized = false;
  bool endpointed = false;
  std::optional<double> heard;
  std::optional<QString> errorMessage;
  std::optional<int> errorCode;

  // True when confirmed + preview changed.
  bool apply(const QByteArray& reply);
  QString text() const { return confirmed + preview; }
  bool operator==(const SonioxTranscript&) const = default;
};

// One WebSocket to the service. Messages and the one failure arrive on the main thread.
class SonioxConnection {
 public:
  virtual ~SonioxConnection() = default;
  // The HTTP status of a refused handshake, when known.
  virtual std::optional<int> statusCode() const = 0;
  virtual void resume() = 0;
  virtual void sendText(const QString& text) = 0;
  virtual void sendBinary(const QByteArray& data) = 0;
  // Closes with code 1000.
  virtual void cancel() = 0;

  std::function<void(const QByteArray&)> onMessage;
  std::function<void()> onFailure;
};

// The speech service's streaming client for one utterance: connects at start, holds its configuration back
// until the first audio, and drops a connection nobody used after 15 s or when the application goes inactive.
class SonioxStream final : public SpeechStream {
 public:
  using MakeConnection = std::function<std::unique_ptr<SonioxConnection>(const VoiceKey& key)>;
  static constexpr std::chrono::milliseconds idleTimeout{15000};

  // None: a TLS WebSocket with the key in its Authorization header.
  explicit SonioxStream(VoiceKey key, MakeConnection makeConnection = nullptr, MainTimers* timers = nullptr);
  ~SonioxStream() override;

  void start(const QByteArray& configuration) override;
  void send(std::span<const std::int16_t> samples) override;
  void finish() override;
  void cancel() override;

  // The built-in connection: a TLS WebSocket with the key in its Authorization header. `trust`, when given,
  // replaces the system's TLS settings (a test trusts its own throwaway certificate).
  static std::unique_ptr<SonioxConnection> webSocket(const VoiceKey& key, const QSslConfiguration* trust = nullptr);

  const SonioxTranscript& transcript() const { return transcript_; }
  bool hasConnection() const { return connection_ != nullptr; }

 private:
  void connect();
  void begin();
  void close();
  void closeIfIdle();
  void handle(const QByteArray& reply);
  void failed(SonioxFailure::Kind kind, std::optional<int> status = std::nullopt);
  void emitEvent(const SpeechStreamEvent& event);

  VoiceKey key_;
  MakeConnection makeConnection_;
  MainTimers& timers_;
  std::unique_ptr<SonioxConnection> connection_;
  std::optional<QByteArray> config_;
  bool started_ = false;
  bool ended_ = false;
  SonioxTranscript transcript_;
  MainTimers::Handle idle_;
  std::shared_ptr<SonioxStream*> self_;
};

}  // namespace pictavo
