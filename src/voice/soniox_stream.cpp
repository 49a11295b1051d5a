#include "voice/soniox_stream.h"

#include "platform/dispatch/dispatch_queue.h"
#include "platform/json/json_qt.h"

#include <QGuiApplication>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QWebSocket>

#include <cmath>
#include <limits>

namespace pictavo {
namespace {

// The newest stream opened and not yet begun: at most one idle connection is kept.
std::weak_ptr<SonioxStream*>& current() {
  static std::weak_ptr<SonioxStream*> stream;
  return stream;
}

// A reply of the service is a small object.
constexpr json::ParseLimits replyLimits{.depth = 16, .values = 100'000};

// An integer member within int's range, as a number or a numeric text; none for anything else.
std::optional<int> serviceInteger(const json::Json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end()) return std::nullopt;
  if (found->is_number()) {
    const double value = found->get<double>();
    constexpr double low = std::numeric_limits<int>::min(), high = std::numeric_limits<int>::max();
    if (std::isfinite(value) && std::floor(value) == value && value >= low && value <= high) return int(value);
    return std::nullopt;
  }
  if (found->is_string()) {
    bool ok = false;
    const int parsed = QString::fromStdString(found->get<std::string>()).trimmed().toInt(&ok);
    if (ok) return parsed;
  }
  return std::nullopt;
}

std::optional<QString> stringMember(const json::Json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return QString::fromStdString(found->get<std::string>());
}

bool trueMember(const json::Json& object, const char* name) {
  const auto found = object.find(name);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

// Ending a stream can come from inside its socket's own signal (the service's last words): the connection is
// closed at once but deleted only once control is back in the event loop.
void retire(std::unique_ptr<SonioxConnection>& connection) {
  if (!connection) return;
  connection->cancel();
  MainQueue::async([gone = std::shared_ptr<SonioxConnection>(std::move(connection))] {});
}

class WebSocketConnection final : public SonioxConnection {
 public:
  WebSocketConnection(const VoiceKey& key, const QSslConfiguration* trust) {
    if (trust) socket_.setSslConfiguration(*trust);
    request_.setUrl(key.websocketURL);
    request_.setRawHeader("Authorization", "Bearer " + key.apiKey.toUtf8());
    request_.setTransferTimeout(15000);
    QObject::connect(&socket_, &QWebSocket::connected, &socket_, [this] { flush(); });
    QObject::connect(&socket_, &QWebSocket::textMessageReceived, &socket_, [this](const QString& text) {
      if (onMessage) onMessage(text.toUtf8());
    });
    QObject::connect(&socket_, &QWebSocket::binaryMessageReceived, &socket_, [this](const QByteArray& data) {
      if (onMessage) onMessage(data);
    });
    QObject::connect(&socket_, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), &socket_, [this](QAbstractSocket::SocketError) {
      // Qt 6.4 tells a refused handshake's status only in the error text.
      static const QRegularExpression code(QStringLiteral("\\b(\\d{3})\\b"));
      if (const auto match = code.match(socket_.errorString()); match.hasMatch()) status_ = match.captured(1).toInt();
      if (onFailure) onFailure();
    });
  }
  ~WebSocketConnection() override { socket_.abort(); }

  std::optional<int> statusCode() const override { return status_; }
  void resume() override { socket_.open(request_); }
  void sendText(const QString& text) override { send({true, text.toUtf8()}); }
  void sendBinary(const QByteArray& data) override { send({false, data}); }
  void cancel() override {
    waiting_.clear();
    socket_.close(QWebSocketProtocol::CloseCodeNormal);
  }

 private:
  struct Frame {
    bool text = false;
    QByteArray payload;
  };
  // A socket drops what is sent before its handshake ends: frames wait for it, in order.
  void send(Frame frame) {
    if (socket_.state() != QAbstractSocket::ConnectedState) {
      waiting_.push_back(std::move(frame));
      return;
    }
    write(frame);
  }
  void write(const Frame& frame) {
    if (frame.text) socket_.sendTextMessage(QString::fromUtf8(frame.payload));
    else socket_.sendBinaryMessage(frame.payload);
  }
  void flush() {
    for (const Frame& frame : std::exchange(waiting_, {})) write(frame);
  }

  QNetworkRequest request_;
  QWebSocket socket_;
  std::optional<int> status_;
  std::vector<Frame> waiting_;
};

}  // namespace

std::unique_ptr<SonioxConnection> SonioxStream::webSocket(const VoiceKey& key, const QSslConfiguration* trust) {
  return std::make_unique<WebSocketConnection>(key, trust);
}

bool SonioxTranscript::apply(const QByteArray& reply) {
  const auto parsed = json::parse(std::string_view(reply.constData(), std::size_t(reply.size())), replyLimits);
  if (!parsed || !parsed->is_object()) return false;
  const json::Json& reading = *parsed;
  if (reading.contains("error_code") || reading.contains("error_message")) {
    errorCode = serviceInteger(reading, "error_code");
    errorMessage = stringMember(reading, "error_message").value_or(QString());
    return false;
  }
  const QString before = text();
  if (const auto processed = reading.find("total_audio_proc_ms");
      processed != reading.end() && processed->is_number() && std::isfinite(processed->get<double>())) {
    heard = processed->get<double>() / 1000;
  }
  const QString previousPreview = preview;
  bool hadTokens = false;
  QString newPreview;
  if (const auto tokens = reading.find("tokens"); tokens != reading.end() && tokens->is_array()) {
    for (const json::Json& token : *tokens) {
      if (!token.is_object()) continue;
      const QString tokenText = stringMember(token, "text").value_or(QString());
      if (tokenText.isEmpty()) continue;
      hadTokens = true;
      const bool isFinal = trueMember(token, "is_final");
      if (tokenText == QLatin1String("<end>") || tokenText == QLatin1String("<fin>")) {
        if (!isFinal) continue;
        if (tokenText == QLatin1String("<end>")) {
          if (!confirmed.trimmed().isEmpty()) endpointed = true;
        } else {
          finalized = true;
        }
        continue;
      }
      endpointed = false;
      if (isFinal) confirmed += tokenText;
      else newPreview += tokenText;
    }
    preview = newPreview;
  }
  if (trueMember(reading, "finished")) {
    finished = true;
    confirmed += hadTokens ? newPreview : previousPreview;
    preview.clear();
  }
  return text() != before;
}

SonioxStream::SonioxStream(VoiceKey key, MakeConnection makeConnection, MainTimers* timers)
    : key_(std::move(key)), makeConnection_(std::move(makeConnection)),
      timers_(timers ? *timers : MainTimers::shared()), self_(std::make_shared<SonioxStream*>(this)) {
  if (!makeConnection_) makeConnection_ = [](const VoiceKey& k) { return webSocket(k); };
}

SonioxStream::~SonioxStream() {
  *self_ = nullptr;
  idle_.cancel();
  retire(connection_);
}

void SonioxStream::connect() {
  connection_ = makeConnection_(key_);
  SonioxConnection* raw = connection_.get();
  connection_->onMessage = [self = std::weak_ptr(self_), raw](const QByteArray& reply) {
    auto s = self.lock();
    if (!s || !*s || (*s)->connection_.get() != raw || (*s)->ended_) return;
    (*s)->handle(reply);
  };
  connection_->onFailure = [self = std::weak_ptr(self_), raw] {
    auto s = self.lock();
    if (!s || !*s || (*s)->connection_.get() != raw || (*s)->ended_) return;
    SonioxStream& stream = **s;
    if (raw->statusCode() == 401) return stream.failed(SonioxFailure::Kind::keyRejected);
    if (!stream.started_) return stream.closeIfIdle();
    stream.failed(SonioxFailure::Kind::connection);
  };
  connection_->resume();
}

void SonioxStream::start(const QByteArray& configuration) {
  config_ = configuration;
  connect();
  static bool observing = false;
  if (!observing && qGuiApp) {
    observing = true;
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, qGuiApp, [](Qt::ApplicationState state) {
      if (state == Qt::ApplicationActive) return;
      if (auto s = current().lock(); s && *s) (*s)->closeIfIdle();
    });
  }
  if (auto other = current().lock(); other && *other && *other != this) (*other)->closeIfIdle();
  current() = self_;
  idle_ = timers_.schedule(idleTimeout, [self = std::weak_ptr(self_)] {
    if (auto s = self.lock(); s && *s) (*s)->closeIfIdle();
  });
}

void SonioxStream::begin() {
  if (started_ || ended_ || !config_) return;
  started_ = true;
  if (auto c = current().lock(); c && *c == this) current().reset();
  if (!connection_) connect();
  connection_->sendText(QString::fromUtf8(*config_));
}

void SonioxStream::send(std::span<const std::int16_t> samples) {
  if (samples.empty()) return;
  begin();
  if (ended_ || !connection_) return;
  QByteArray bytes(qsizetype(samples.size() * 2), Qt::Uninitialized);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto value = std::uint16_t(samples[i]);
    bytes[qsizetype(2 * i)] = char(value & 0xff);
    bytes[qsizetype(2 * i + 1)] = char(value >> 8);
  }
  connection_->sendBinary(bytes);
}

void SonioxStream::finish() {
  begin();
  if (!ended_ && connection_) connection_->sendText(QStringLiteral(R"({"type":"finalize"})"));
  if (!ended_ && connection_) connection_->sendText(QString());
}

void SonioxStream::cancel() { close(); }

void SonioxStream::close() {
  if (ended_) return;
  ended_ = true;
  idle_.cancel();
  if (auto c = current().lock(); c && *c == this) current().reset();
  retire(connection_);
}

void SonioxStream::closeIfIdle() {
  if (started_ || ended_) return;
  if (auto c = current().lock(); c && *c == this) current().reset();
  retire(connection_);
}

void SonioxStream::failed(SonioxFailure::Kind kind, std::optional<int> status) {
  close();
  emitEvent(SpeechStreamEvent::failed({kind, status}));
}

void SonioxStream::emitEvent(const SpeechStreamEvent& event) {
  if (onEvent()) onEvent()(event);
}

void SonioxStream::handle(const QByteArray& reply) {
  const bool wasEndpointed = transcript_.endpointed;
  const bool changed = transcript_.apply(reply);
  if (transcript_.errorMessage) {
    if (transcript_.errorCode == 401) return failed(SonioxFailure::Kind::keyRejected);
    return failed(SonioxFailure::Kind::refused, transcript_.errorCode);
  }
  auto alive = std::weak_ptr(self_);
  if (changed) emitEvent(SpeechStreamEvent::words(transcript_.text()));
  if (auto s = alive.lock(); !s || !*s || ended_) return;
  if (transcript_.finalized || transcript_.finished) {
    const QString text = transcript_.text();
    close();
    emitEvent(SpeechStreamEvent::finished(text));
  } else if (transcript_.endpointed && !wasEndpointed) {
    emitEvent(SpeechStreamEvent::endpoint(transcript_.text(), transcript_.heard.value_or(std::numeric_limits<double>::infinity())));
  }
}

}  // namespace pictavo
