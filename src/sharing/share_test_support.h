#pragma once

// A link-sharing service on loopback for tests: real HTTP over a QTcpServer, each request answered by a script
// (status, headers, body) or left hanging.

#include "platform/dispatch/dispatch_queue.h"
#include "platform/testing/event_loop.h"
#include "sharing/share_client.h"
#include "sharing/shared_link_store.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>
#include <memory>
#include <vector>

namespace pictavo::testing {

struct FakeRequest {
  QByteArray method;
  QByteArray path;
  QMap<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;
};

struct FakeResponse {
  int status = 200;
  QByteArray body;
  std::vector<std::pair<QByteArray, QByteArray>> headers;
  bool stall = false;  // never answered
  bool close = false;  // the connection closes without an answer
  int dripMilliseconds = 0;  // above 0: the body goes out one byte at a time, this often
};

class FakeShareService {
 public:
  using Script = std::function<FakeResponse(const FakeRequest&)>;

  explicit FakeShareService(Script script) : script_(std::move(script)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) accept(socket);
    });
  }

  QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort())); }
  const std::vector<FakeRequest>& requests() const { return requests_; }
  std::vector<QByteArray> lines() const {
    std::vector<QByteArray> lines;
    for (const FakeRequest& request : requests_) lines.push_back(request.method + ' ' + request.path);
    return lines;
  }
  void setScript(Script script) { script_ = std::move(script); }
  // Off: bodies are only counted (large uploads).
  bool keepBodies = true;
  qint64 receivedBytes = 0;
  // Closes every open connection (a lost network).
  void dropConnections() {
    for (const auto& socket : sockets_)
      if (socket) socket->abort();
  }

 private:
  // One connection: headers are gathered, then the body is taken as it arrives (kept, or only counted).
  struct Connection {
    QByteArray head;
    std::optional<FakeRequest> request;
    qint64 remaining = 0;
  };

  void accept(QTcpSocket* socket) {
    sockets_.push_back(socket);
    auto connection = std::make_shared<Connection>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection] {
      QByteArray incoming = socket->readAll();
      while (!incoming.isEmpty()) {
        Connection& c = *connection;
        if (!c.request) {
          c.head.append(incoming);
          incoming.clear();
          const qsizetype end = c.head.indexOf("\r\n\r\n");
          if (end < 0) return;
          FakeRequest request;
          const QList<QByteArray> lines = c.head.left(end).split('\n');
          const QList<QByteArray> first = lines.front().trimmed().split(' ');
          if (first.size() < 2) return;
          request.method = first[0];
          request.path = first[1];
          for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0) request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
          }
          c.remaining = request.headers.value("content-length", "0").toLongLong();
          if (request.headers.value("expect").toLower() == "100-continue") socket->write("HTTP/1.1 100 Continue\r\n\r\n");
          incoming = c.head.mid(end + 4);
          c.head.clear();
          c.request = std::move(request);
        }
        const qint64 take = std::min<qint64>(c.remaining, incoming.size());
        if (keepBodies) c.request->body.append(incoming.left(take));
        receivedBytes += take;
        c.remaining -= take;
        incoming.remove(0, take);
        if (c.remaining > 0) return;
        requests_.push_back(std::move(*c.request));
        c.request.reset();
        const FakeResponse response = script_(requests_.back());
        if (response.stall) continue;
        if (response.close) {
          socket->abort();
          return;
        }
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + " Scripted\r\n";
        for (const auto& [name, value] : response.headers) reply += name + ": " + value + "\r\n";
        reply += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
        if (response.dripMilliseconds > 0) {
          socket->write(reply);
          auto* drip = new QTimer(socket);
          QObject::connect(drip, &QTimer::timeout, socket, [socket, body = response.body, sent = qsizetype(0)]() mutable {
            if (sent < body.size()) socket->write(body.mid(sent++, 1));
          });
          drip->start(response.dripMilliseconds);
          continue;
        }
        socket->write(reply + response.body);
      }
    });
  }

  QTcpServer server_;
  Script script_;
  std::vector<FakeRequest> requests_;
  std::vector<QPointer<QTcpSocket>> sockets_;
};

inline FakeResponse jsonResponse(int status, const QByteArray& body) {
  return {status, body, {{"Content-Type", "application/json"}}};
}

// An HTTP answer as a reply's facts, for the classification without a network.
inline ShareClient::ReplyFacts replyFacts(int status, QByteArray body = {},
                                          std::optional<QByteArray> retryAfter = std::nullopt) {
  ShareClient::ReplyFacts facts;
  facts.status = status;
  facts.body = std::move(body);
  facts.retryAfterHeader = std::move(retryAfter);
  return facts;
}

// The store's answers, waited for.
inline std::optional<QString> readNow(ShareSecrets& secrets, const QString& account) {
  std::optional<std::optional<QString>> answer;
  secrets.read(account, [&answer](std::optional<QString> found) { answer = std::move(found); });
  processEventsUntil([&answer] { return answer.has_value(); });
  return answer.value_or(std::nullopt);
}
inline bool writeNow(ShareSecrets& secrets, const QString& secret, const QString& account) {
  std::optional<bool> answer;
  secrets.write(secret, account, [&answer](bool stored) { answer = stored; });
  processEventsUntil([&answer] { return answer.has_value(); });
  return answer.value_or(false);
}
inline std::optional<QString> tokenNow(SharedLinkStore& store, const QString& id) {
  std::optional<std::optional<QString>> answer;
  store.token(id, [&answer](std::optional<QString> found) { answer = std::move(found); });
  processEventsUntil([&answer] { return answer.has_value(); });
  return answer.value_or(std::nullopt);
}
inline QString installIDNow(ShareClient& client) {
  std::optional<QString> answer;
  client.installID([&answer](QString id) { answer = std::move(id); });
  processEventsUntil([&answer] { return answer.has_value(); });
  return answer.value_or(QString());
}

// A secret store that answers later, as the desktop's does: storing, refusing every store, or holding every
// store until released (a keyring waiting for its unlock prompt).
class ScriptedSecrets final : public ShareSecrets {
 public:
  enum class Mode { storing, refusing, blocking };
  explicit ScriptedSecrets(Mode mode) : mode_(mode) {}

  void read(const QString& account, Found found) override {
    const auto entry = values_.find(account);
    const std::optional<QString> value = entry == values_.end() ? std::nullopt : std::optional(entry->second);
    MainQueue::async([value, found = std::move(found)] { found(value); });
  }
  void write(const QString& secret, const QString& account, Stored stored) override {
    ++writes;
    if (mode_ == Mode::blocking) {
      held_.push_back([this, secret, account, stored] {
        values_[account] = secret;
        if (stored) stored(true);
      });
      return;
    }
    if (mode_ == Mode::storing) values_[account] = secret;
    const bool done = mode_ == Mode::storing;
    MainQueue::async([done, stored = std::move(stored)] {
      if (stored) stored(done);
    });
  }
  void delete_(const QString& account) override { values_.erase(account); }

  // Lets the held stores through.
  void release() {
    auto held = std::move(held_);
    held_.clear();
    for (auto& answer : held) answer();
  }
  int writes = 0;

 private:
  Mode mode_;
  std::map<QString, QString> values_;
  std::vector<std::function<void()>> held_;
};

}  // namespace pictavo::testing
