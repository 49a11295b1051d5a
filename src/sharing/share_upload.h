#pragma once

#include "foundation/widgets/timing/main_timers.h"
#include "sharing/share_client.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace pictavo {

// One file carried to the link-sharing service: create the share, send the poster, send the file whole or in
// parts, complete it; retries transient failures, deletes a half-made share when it fails. Main thread; the
// outcome is delivered exactly once.
class ShareUpload : public QObject {
  Q_OBJECT

 public:
  struct File {
    std::filesystem::path url;
    QString type;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    std::optional<double> density;
    std::optional<double> duration;
    std::optional<QByteArray> poster;  // JPEG
  };
  struct Shared {
    QString id;
    QUrl url;
    QString token;
    QDateTime expiresAt;
    std::int64_t byteCount = 0;
    bool operator==(const Shared&) const = default;
  };
  // notAnswering: no byte has moved either way for `quietLimit` seconds; any progress ends it.
  enum class Stall { offline, retrying, notAnswering };
  using Completion = std::function<void(std::expected<Shared, ShareError>)>;

  static constexpr int maxAttempts = 3;
  static constexpr double retryBaseDelay = 1.5;
  static constexpr double resourceTimeout = 900;
  static constexpr double quietLimit = 10;
  // The most bytes one part may hold, whatever the service asks for.
  static constexpr std::int64_t maxPartSize = 64ll << 20;

  ShareUpload(ShareClient& client, File file, int days, Completion completion);
  ~ShareUpload() override;

  // The share of the upload the service has acknowledged, 0...1; none while bytes go out whose arrival
  // nothing tells yet (a request's body until its answer: bytes handed to the socket are not bytes received).
  std::function<void(std::optional<double>)> onProgress;
  std::function<void(Stall)> onStall;
  std::function<void(const QUrl&)> onLink;

  void start();
  void cancel();
  bool isFinished() const { return !completion_; }

  // The service's part plan, checked: size within 1...maxPartSize, enough parts for the file and none empty.
  static bool isSoundPartPlan(std::int64_t partSize, std::int64_t parts, std::int64_t fileSize);

 private:
  enum class Body { data, file, none };
  struct Request {
    QString path;
    QByteArray verb;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    Body body = Body::none;
    QByteArray data;
    bool acceptsAlreadyUploaded = false;
  };
  using Handler = std::function<void(const QVariantMap&)>;
  struct Created {
    QString id;
    QString token;
    QUrl url;
    QDateTime expiresAt;
  };

  void send(Request request, int attempt, Handler handler);
  void transmit(const Request& request, int attempt, const Handler& handler);
  void replied(QNetworkReply* reply, const Request& request, int attempt, const Handler& handler);
  void decide(const ShareClient::Result& result, const Request& request, int attempt, const Handler& handler);
  void created(const QVariantMap& reply, std::int64_t fileSize);
  void sendFile(const QVariantMap& upload, std::int64_t fileSize);
  void uploadPart(std::int64_t number, std::int64_t count, std::int64_t partSize, std::int64_t fileSize,
                  std::vector<std::pair<std::int64_t, QString>> etags);
  void done(std::int64_t fileSize);
  void finish(std::expected<Shared, ShareError> outcome);
  Request authorised(QString path, QByteArray verb, QByteArray contentType) const;
  bool isOffline() const;
  std::optional<double> acknowledged() const;
  // (Re)starts the wait for the current request's next byte.
  void watchQuiet();

  ShareClient& client_;
  File file_;
  std::int64_t expiresIn_;
  Completion completion_;
  std::unique_ptr<QNetworkAccessManager> session_;
  QPointer<QNetworkReply> task_;
  std::optional<Created> created_;
  std::int64_t totalBytes_ = 0;
  std::int64_t sentBefore_ = 0;
  int partsAcknowledged_ = 0;
  bool isCancelled_ = false;
  MainTimers::Handle resourceLimit_;
  MainTimers::Handle retryWait_;
  MainTimers::Handle quiet_;
  QMetaObject::Connection connectivity_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pictavo
