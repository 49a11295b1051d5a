#pragma once

#include "sharing/share_error.h"
#include "sharing/share_secrets.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace pictavo {

// Every request's limits of the sharing client; tests make them short.
struct ShareClientConfiguration {
  // The longest wait for data on one request.
  std::chrono::milliseconds transferTimeout{60'000};
  // The longest an answer may take once the request's last byte has gone out: an answer that drips never
  // trips the transfer limit.
  std::chrono::milliseconds answerLimit{120'000};
  // More than any answer of the service holds; a longer one is cut off and read as not understood.
  qint64 maxAnswerBytes = 1 << 20;
};

// The client of the link-sharing service: its base address, headers and time limits, how a reply becomes a
// JSON object or a ShareError, and the deletion of a link. Main thread.
class ShareClient {
 public:
  using Result = std::expected<QVariantMap, ShareError>;
  using Completion = std::function<void(Result)>;

  using Configuration = ShareClientConfiguration;

  // What one request's reply amounted to, read off the network reply.
  struct ReplyFacts {
    // cancelled: aborted by Pictavo on request; failed: any other transport failure, time-outs included;
    // oversized: an answer longer than the service ever sends; slow: an answer not whole within the answer limit.
    enum class Transport { delivered, cancelled, failed, oversized, slow };
    Transport transport = Transport::delivered;
    std::optional<int> status;  // absent: no HTTP answer
    QByteArray body;
    std::optional<QByteArray> retryAfterHeader;
  };

  // `server` absent: link sharing is not set up and every request fails at once.
  ShareClient(std::optional<QUrl> server, std::shared_ptr<ShareSecrets> secrets, Configuration configuration = {});
  ~ShareClient();

  // The service named by "Sharing.json" ({"ServerURL": "https://…"}) beside the executable or in
  // ../share/pictavo, made at first use with the desktop's secret store.
  static ShareClient& shared();
  // The base address from that file: https, or http on this machine; nothing otherwise.
  static std::optional<QUrl> configuredServer();
  static std::optional<QUrl> acceptableServer(const QString& text);

  const std::optional<QUrl>& server() const { return server_; }
  const Configuration& configuration() const { return configuration_; }
  ShareSecrets& secrets() const { return *secrets_; }
  const std::shared_ptr<ShareSecrets>& sharedSecrets() const { return secrets_; }

  // The install identifier, always later on the main thread: the stored one, else the one made this session
  // (kept in memory while the store has not taken it).
  void installID(std::function<void(QString)> done);
  // "Pictavo/" and the application's version ("1" without one).
  static QByteArray userAgent();

  // The request for `path` under the server, with the user agent and the time limit.
  QNetworkRequest request(const QString& path) const;
  // The same for any address: no cookies, no cache, no redirects followed.
  static QNetworkRequest requestTo(const QUrl& url, std::chrono::milliseconds transferTimeout =
                                                        Configuration().transferTimeout);
  // A network manager without cookies or cache, for one upload or the client's own requests.
  static std::unique_ptr<QNetworkAccessManager> makeNetwork(const Configuration& configuration = {});

  // Cuts the reply off once its answer is longer than the configuration's most bytes, or has not arrived
  // whole within its answer limit after the request's last byte went out.
  static void limitAnswer(QNetworkReply* reply, const Configuration& configuration = {});
  // Ends a reply at Pictavo's own request: it then reads as cancelled, where any other abort is a failure.
  static void cancel(QNetworkReply* reply);

  // Runs one request; the completion gets the classified reply on the main thread, always later.
  void send(const QNetworkRequest& request, const QByteArray& verb, const QByteArray& body, Completion completion);
  // Deletes a share; a share the service no longer knows (404) counts as deleted.
  void deleteShare(const QString& id, const QString& token, std::function<void(std::optional<ShareError>)> completion);

  static Result classify(const ReplyFacts& facts);
  static ReplyFacts facts(QNetworkReply* reply);
  // classify() on a worker, the answer's parse kept off the interface thread; `done` runs on the main thread.
  static void classifyAsync(ReplyFacts facts, std::function<void(Result)> done);

 private:
  std::optional<QUrl> server_;
  std::shared_ptr<ShareSecrets> secrets_;
  Configuration configuration_;
  std::optional<QString> unsavedInstallID_;
  std::unique_ptr<QNetworkAccessManager> network_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pictavo
