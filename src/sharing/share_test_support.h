#pragma once

// A link-sharing service on loopback for tests: real HTTP over a QTcpServer, each request answered by a script
// (status, headers, body) or left hanging.

#include "sharing/share_client.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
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
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + " Scripted\r\n";
        for (const auto& [name, value] : response.headers) reply += name + ": " + value + "\r\n";
        reply += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n" + response.body;
        socket->write(reply);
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

}  // namespace pictavo::testing
