#pragma once

// A link-sharing service on loopback for tests: real HTTP over a QTcpServer, each request answered by a script
// (status, headers, body) or left hanging.

#include <QByteArray>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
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
  // Closes every open connection (a lost network).
  void dropConnections() {
    for (const auto& socket : sockets_)
      if (socket) socket->abort();
  }

 private:
  void accept(QTcpSocket* socket) {
    sockets_.push_back(socket);
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      buffer->append(socket->readAll());
      while (true) {
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0) return;
        FakeRequest request;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        const QList<QByteArray> first = lines.front().trimmed().split(' ');
        if (first.size() < 2) return;
        request.method = first[0];
        request.path = first[1];
        for (qsizetype i = 1; i < lines.size(); ++i) {
          const qsizetype colon = lines[i].indexOf(':');
          if (colon > 0) request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer->size() < end + 4 + length) return;
        request.body = buffer->mid(end + 4, length);
        buffer->remove(0, end + 4 + length);
        requests_.push_back(request);
        const FakeResponse response = script_(request);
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

}  // namespace pictavo::testing
