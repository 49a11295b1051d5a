#pragma once

#include "sharing/share_error.h"
#include "sharing/share_secrets.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace pictavo {

// The client of the link-sharing service: its base address, headers and time limits, how a reply becomes a
// JSON object or a ShareError, and the deletion of a link. Main thread.
class ShareClient {
 public:
  using Result = std::expected<QVariantMap, ShareError>;
  using Completion = std::function<void(Result)>;

  static constexpr int requestTimeoutMilliseconds = 60'000;

  // What one request's reply amounted to, read off the network reply.
  struct ReplyFacts {
    enum class Transport { delivered, cancelled, failed };
    Transport transport = Transport::delivered;
    std::optional<int> status;  // absent: no HTTP answer
    QByteArray body;
    std::optional<QByteArray> retryAfterHeader;
  };

  // `server` absent: link sharing is not set up and every request fails at once.
  ShareClient(std::optional<QUrl> server, std::shared_ptr<ShareSecrets> secrets);
  ~ShareClient();

  // The service named by "Sharing.json" ({"ServerURL": "https://…"}) beside the executable or in
  // ../share/pictavo, made at first use with the desktop's secret store.
  static ShareClient& shared();
  // The base address from that file: https, or http on this machine; nothing otherwise.
  static std::optional<QUrl> configuredServer();
  static std::optional<QUrl> acceptableServer(const QString& text);

  const std::optional<QUrl>& server() const { return server_; }
  ShareSecrets& secrets() const { return *secrets_; }
  const std::shared_ptr<ShareSecrets>& sharedSecrets() const { return secrets_; }

  QString installID();
  // "Pictavo/" and the application's version ("1" without one).
  static QByteArray userAgent();

  // The request for `path` under the server, with the user agent and the time limit.
  QNetworkRequest request(const QString& path) const;
  // The same for any address: no cookies, no cache, no redirects followed.
  static QNetworkRequest requestTo(const QUrl& url);
  // A network manager without cookies or cache, for one upload or the client's own requests.
  static std::unique_ptr<QNetworkAccessManager> makeNetwork();

  // Runs one request; the completion gets the classified reply on the main thread, always later.
  void send(const QNetworkRequest& request, const QByteArray& verb, const QByteArray& body, Completion completion);
  // Deletes a share; a share the service no longer knows (404) counts as deleted.
  void deleteShare(const QString& id, const QString& token, std::function<void(std::optional<ShareError>)> completion);

  static Result classify(const ReplyFacts& facts);
  static ReplyFacts facts(QNetworkReply* reply);

 private:
  std::optional<QUrl> server_;
  std::shared_ptr<ShareSecrets> secrets_;
  std::optional<QString> unsavedInstallID_;
  std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace pictavo
