#include "sharing/share_upload.h"

#include "foundation/format/format.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/json/json_qt.h"
#include "sharing/shared_link.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QThreadPool>

#include <cmath>

namespace pictavo {
namespace {

std::optional<std::int64_t> positiveInteger(const QVariant& value) {
  const int type = value.typeId();
  if (type != QMetaType::LongLong && type != QMetaType::Int && type != QMetaType::ULongLong) return std::nullopt;
  const qint64 number = value.toLongLong();
  if (number <= 0) return std::nullopt;
  return number;
}

std::optional<QString> textValue(const QVariantMap& map, const QString& key) {
  const auto found = map.find(key);
  if (found == map.end() || found->typeId() != QMetaType::QString) return std::nullopt;
  return found->toString();
}

// Up to `size` bytes at the part's offset; nothing when the file cannot be opened, positioned or read.
std::optional<QByteArray> readPart(const std::filesystem::path& file, std::int64_t number, std::int64_t size) {
  QFile in(QString::fromStdString(file.string()));
  if (!in.open(QIODevice::ReadOnly) || !in.seek((number - 1) * size)) return std::nullopt;
  QByteArray bytes = in.read(size);
  if (in.error() != QFileDevice::NoError) return std::nullopt;
  return bytes;
}

const QNetworkInformation* networkInformation() {
  static const bool loaded = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
  return loaded ? QNetworkInformation::instance() : nullptr;
}

}  // namespace

ShareUpload::ShareUpload(ShareClient& client, File file, int days, Completion completion)
    : client_(client), file_(std::move(file)), expiresIn_(std::int64_t(days) * 86'400),
      completion_(std::move(completion)) {}

ShareUpload::~ShareUpload() {
  *alive_ = false;
  resourceLimit_.cancel();
  retryWait_.cancel();
  quiet_.cancel();
  QObject::disconnect(connectivity_);
  if (session_) session_.release()->deleteLater();
}

bool ShareUpload::isSoundPartPlan(std::int64_t partSize, std::int64_t parts, std::int64_t fileSize) {
  if (partSize <= 0 || partSize > maxPartSize || parts <= 0 || fileSize <= 0) return false;
  // Every part holds at least one byte and together they hold the whole file.
  return (parts - 1) * partSize < fileSize && parts * partSize >= fileSize;
}

bool ShareUpload::isOffline() const {
  const QNetworkInformation* information = networkInformation();
  return information && information->reachability() == QNetworkInformation::Reachability::Disconnected;
}

void ShareUpload::start() {
  session_ = ShareClient::makeNetwork(client_.configuration());
  std::weak_ptr<bool> alive = alive_;
  resourceLimit_ = MainTimers::shared().schedule(std::chrono::milliseconds(std::int64_t(resourceTimeout * 1000)),
                                                 [this, alive] {
                                                   if (alive.lock()) finish(std::unexpected(ShareError::offline()));
                                                 });
  std::error_code error;
  const auto size = std::filesystem::file_size(file_.url, error);
  if (error || size == 0 || size > std::uintmax_t(std::numeric_limits<std::int64_t>::max()))
    return finish(std::unexpected(ShareError::fileUnavailable()));
  const std::int64_t fileSize = std::int64_t(size);
  totalBytes_ = fileSize + (file_.poster ? file_.poster->size() : 0);

  json::Json body = {{"type", file_.type.toStdString()}, {"size", fileSize}, {"expiresIn", expiresIn_}};
  json::putOptional(body, "width", file_.width);
  json::putOptional(body, "height", file_.height);
  json::putOptional(body, "density", file_.density);
  json::putOptional(body, "duration", file_.duration);
  if (file_.poster) body["poster"] = {{"type", "image/jpeg"}, {"size", file_.poster->size()}};
  client_.installID([this, alive = std::weak_ptr<bool>(alive_), body, fileSize](const QString& installID) {
    if (!alive.lock() || isCancelled_ || !completion_) return;
    Request create{QStringLiteral("api/v1/shares"),
                   "POST",
                   {{"Content-Type", "application/json"}, {"X-Pictavo-Install", installID.toUtf8()}},
                   Body::none,
                   QByteArray::fromStdString(json::dump(body)),
                   false};
    send(std::move(create), 1, [this, fileSize](const QVariantMap& reply) { created(reply, fileSize); });
  });
}

void ShareUpload::cancel() {
  if (!completion_) return;
  isCancelled_ = true;
  finish(std::unexpected(ShareError::cancelled()));
}

ShareUpload::Request ShareUpload::authorised(QString path, QByteArray verb, QByteArray contentType) const {
  return Request{QStringLiteral("api/v1/shares/") + created_->id + path,
                 std::move(verb),
                 {{"Authorization", "Bearer " + created_->token.toUtf8()}, {"Content-Type", std::move(contentType)}},
                 Body::none,
                 {},
                 false};
}

void ShareUpload::send(Request request, int attempt, Handler handler) {
  if (!session_ || isCancelled_) return;
  if (!isOffline()) return transmit(request, attempt, handler);
  // Waiting for connectivity: held until the network comes back.
  if (onStall) onStall(Stall::offline);
  QObject::disconnect(connectivity_);
  connectivity_ = QObject::connect(networkInformation(), &QNetworkInformation::reachabilityChanged, this,
                                   [this, request = std::move(request), attempt, handler = std::move(handler)] {
                                     if (isOffline()) return;
                                     QObject::disconnect(connectivity_);
                                     if (session_ && !isCancelled_) transmit(request, attempt, handler);
                                   });
}

void ShareUpload::transmit(const Request& request, int attempt, const Handler& handler) {
  QNetworkRequest network = client_.request(request.path);
  for (const auto& [name, value] : request.headers) network.setRawHeader(name, value);
  QNetworkReply* reply = nullptr;
  if (request.body == Body::file) {
    auto* file = new QFile(QString::fromStdString(file_.url.string()));
    if (!file->open(QIODevice::ReadOnly)) {
      delete file;
      return finish(std::unexpected(ShareError::fileUnavailable()));
    }
    reply = session_->sendCustomRequest(network, request.verb, file);
    file->setParent(reply);
  } else {
    reply = session_->sendCustomRequest(network, request.verb, request.data);
  }
  ShareClient::limitAnswer(reply, client_.configuration());
  task_ = reply;
  watchQuiet();
  const bool countsBytes = request.body != Body::none;
  QObject::connect(reply, &QNetworkReply::uploadProgress, this, [this, reply, countsBytes](qint64 sent, qint64) {
    if (reply != task_ || sent <= 0) return;
    watchQuiet();
    if (!countsBytes || totalBytes_ < 1 || !onProgress) return;
    onProgress(acknowledged());
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
    if (reply == task_ && received > 0) watchQuiet();
  });
  QObject::connect(reply, &QNetworkReply::finished, this, [this, reply, request, attempt, handler] {
    if (reply == task_) quiet_.cancel();
    reply->deleteLater();
    replied(reply, request, attempt, handler);
  });
}

void ShareUpload::watchQuiet() {
  quiet_.cancel();
  quiet_ = MainTimers::shared().schedule(std::chrono::milliseconds(std::int64_t(quietLimit * 1000)),
                                         [this, alive = std::weak_ptr<bool>(alive_)] {
                                           if (alive.lock() && task_ && completion_ && onStall)
                                             onStall(Stall::notAnswering);
                                         });
}

void ShareUpload::replied(QNetworkReply* reply, const Request& request, int attempt, const Handler& handler) {
  if (isCancelled_ || !completion_ || reply != task_) return;
  task_ = nullptr;
  ShareClient::classifyAsync(ShareClient::facts(reply), [this, alive = std::weak_ptr<bool>(alive_), request, attempt,
                                                         handler](const ShareClient::Result& result) {
    if (alive.lock() && !isCancelled_ && completion_) decide(result, request, attempt, handler);
  });
}

void ShareUpload::decide(const ShareClient::Result& result, const Request& request, int attempt,
                         const Handler& handler) {
  if (result) return handler(*result);
  const ShareError& error = result.error();
  bool retry = error.kind == ShareError::Kind::offline;
  if (error.kind == ShareError::Kind::refused) {
    if (error.status == 409 && error.code == QLatin1String("already_uploaded") && request.acceptsAlreadyUploaded &&
        attempt >= 2)
      return handler(QVariantMap());
    retry = error.status >= 500 && !error.retryAfter;
  }
  if (!retry || attempt >= maxAttempts) return finish(std::unexpected(error));
  if (onStall) onStall(Stall::retrying);
  const auto delay = std::chrono::milliseconds(std::llround(retryBaseDelay * std::pow(2, attempt - 1) * 1000));
  retryWait_ = MainTimers::shared().schedule(delay, [this, alive = std::weak_ptr<bool>(alive_), request, attempt,
                                                     handler] {
    if (alive.lock()) send(request, attempt + 1, handler);
  });
}

void ShareUpload::created(const QVariantMap& reply, std::int64_t fileSize) {
  const auto id = textValue(reply, QStringLiteral("id"));
  const auto token = textValue(reply, QStringLiteral("token"));
  const auto url = textValue(reply, QStringLiteral("url"));
  const auto expires = textValue(reply, QStringLiteral("expiresAt"));
  const auto upload = reply.value(QStringLiteral("upload"));
  const QUrl link(url.value_or(QString()), QUrl::StrictMode);
  const auto expiresAt = Format::internetDate(expires.value_or(QString()));
  // The id becomes a path segment and a secret's account, the token a header line: only plain ones are taken.
  if (!id || !SharedLink::isValidID(*id) || !token || !SharedLink::isPlainText(*token) || !url ||
      !SharedLink::isPlainText(*url) || !SharedLink::isOpenable(link) || !expiresAt ||
      upload.typeId() != QMetaType::QVariantMap)
    return finish(std::unexpected(ShareError::invalidResponse()));
  created_ = Created{*id, *token, link, *expiresAt};
  // A link that has already expired is no answer to keep: the share is removed again.
  if (*expiresAt <= QDateTime::currentDateTimeUtc()) return finish(std::unexpected(ShareError::invalidResponse()));
  const QVariant pending = reply.value(QStringLiteral("pendingPage"));
  const bool pendingPage = pending.typeId() == QMetaType::Bool && pending.toBool();
  const auto afterPoster = [this, upload = upload.toMap(), fileSize, pendingPage] {
    if (file_.poster && pendingPage && onLink) onLink(created_->url);
    sendFile(upload, fileSize);
  };
  if (!file_.poster) return afterPoster();
  Request poster = authorised(QStringLiteral("/poster"), "PUT", "image/jpeg");
  poster.body = Body::data;
  poster.data = *file_.poster;
  send(std::move(poster), 1, [this, afterPoster](const QVariantMap&) {
    sentBefore_ += file_.poster->size();
    afterPoster();
  });
}

void ShareUpload::sendFile(const QVariantMap& upload, std::int64_t fileSize) {
  if (upload.value(QStringLiteral("method")) == QVariant(QStringLiteral("multipart"))) {
    const auto partSize = positiveInteger(upload.value(QStringLiteral("partSize")));
    const auto parts = positiveInteger(upload.value(QStringLiteral("parts")));
    if (!partSize || !parts || !isSoundPartPlan(*partSize, *parts, fileSize))
      return finish(std::unexpected(ShareError::invalidResponse()));
    return uploadPart(1, *parts, *partSize, fileSize, {});
  }
  Request whole = authorised(QStringLiteral("/file"), "PUT", file_.type.toUtf8());
  whole.body = Body::file;
  whole.acceptsAlreadyUploaded = true;
  send(std::move(whole), 1, [this, fileSize](const QVariantMap&) { done(fileSize); });
}

void ShareUpload::uploadPart(std::int64_t number, std::int64_t count, std::int64_t partSize, std::int64_t fileSize,
                             std::vector<std::pair<std::int64_t, QString>> etags) {
  if (!created_ || isCancelled_ || !completion_) return;
  if (number > count) {
    json::Json list = json::Json::array();
    for (const auto& [part, etag] : etags) list.push_back({{"partNumber", part}, {"etag", etag.toStdString()}});
    Request complete = authorised(QStringLiteral("/complete"), "POST", "application/json");
    complete.data = QByteArray::fromStdString(json::dump(json::Json{{"parts", list}}));
    complete.acceptsAlreadyUploaded = true;
    return send(std::move(complete), 1, [this, fileSize](const QVariantMap&) { done(fileSize); });
  }
  // The read runs on the pool and may outlive the upload: it holds only its own copies.
  const std::filesystem::path path = file_.url;
  std::weak_ptr<bool> alive = alive_;
  QThreadPool::globalInstance()->start([path, number, count, partSize, fileSize, alive, this,
                                        etags = std::move(etags)]() mutable {
    auto bytes = std::make_shared<std::optional<QByteArray>>(readPart(path, number, partSize));
    MainQueue::async([=, this, etags = std::move(etags)]() mutable {
      if (!alive.lock() || isCancelled_ || !completion_) return;
      if (!*bytes || (*bytes)->isEmpty()) return finish(std::unexpected(ShareError::fileUnavailable()));
      Request part = authorised(QStringLiteral("/parts/%1").arg(number), "PUT", "application/octet-stream");
      part.body = Body::data;
      part.data = std::move(**bytes);
      const std::int64_t length = part.data.size();
      send(std::move(part), 1, [=, this, etags = std::move(etags)](const QVariantMap& reply) mutable {
        const auto etag = textValue(reply, QStringLiteral("etag"));
        if (!etag) return finish(std::unexpected(ShareError::invalidResponse()));
        sentBefore_ += length;
        ++partsAcknowledged_;
        if (onProgress && totalBytes_ > 0) onProgress(acknowledged());
        etags.emplace_back(number, *etag);
        uploadPart(number + 1, count, partSize, fileSize, std::move(etags));
      });
    });
  });
}

std::optional<double> ShareUpload::acknowledged() const {
  // Only a part's answer says how much the service holds; the file sent whole is counted at its answer.
  if (partsAcknowledged_ == 0) return std::nullopt;
  return std::min(double(sentBefore_) / double(totalBytes_), 0.99);
}

void ShareUpload::done(std::int64_t fileSize) {
  if (onProgress) onProgress(1.0);
  finish(Shared{created_->id, created_->url, created_->token, created_->expiresAt, fileSize});
}

void ShareUpload::finish(std::expected<Shared, ShareError> outcome) {
  if (!completion_) return;
  Completion completion = std::move(completion_);
  completion_ = nullptr;
  resourceLimit_.cancel();
  retryWait_.cancel();
  quiet_.cancel();
  QObject::disconnect(connectivity_);
  if (task_) {
    QNetworkReply* task = task_;
    task_ = nullptr;
    ShareClient::cancel(task);
  }
  if (session_) session_.release()->deleteLater();
  if (!outcome && created_) client_.deleteShare(created_->id, created_->token, {});
  completion(std::move(outcome));
}

}  // namespace pictavo
