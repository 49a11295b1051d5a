#include "sharing/share_client.h"

#include "platform/dispatch/dispatch_queue.h"
#include "platform/json/json_qt.h"
#include "platform/paths/app_paths.h"
#include "sharing/shared_link.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

#include <charconv>
#include <cmath>

namespace pictavo {
namespace {

QVariant variantOf(const json::Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number_integer()) return QVariant::fromValue<qint64>(value.get<std::int64_t>());
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_array()) {
    QVariantList list;
    for (const auto& item : value) list.append(variantOf(item));
    return list;
  }
  if (value.is_object()) {
    QVariantMap map;
    for (const auto& [key, item] : value.items()) map.insert(QString::fromStdString(key), variantOf(item));
    return map;
  }
  return {};
}

// A JSON number with a whole value.
std::optional<std::int64_t> wholeNumber(const json::Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  if (found->is_number_integer()) return found->get<std::int64_t>();
  if (found->is_number_float()) {
    const double value = found->get<double>();
    if (std::isfinite(value) && std::floor(value) == value && std::abs(value) < 9.2e18) return std::int64_t(value);
  }
  return std::nullopt;
}

// Set on a reply Pictavo ends itself, to tell its own aborts from the network's.
constexpr const char* endingProperty = "pictavoEnding";
constexpr const char* cancelledEnding = "cancelled";
constexpr const char* oversizedEnding = "oversized";
constexpr const char* slowEnding = "slow";

// An answer of the service is a small object: anything deeper or longer is not one.
constexpr json::ParseLimits answerLimits{.depth = 32, .values = 100'000};

DispatchQueue& answerQueue() {
  static DispatchQueue queue(QStringLiteral("Orbeni.ShareAnswers"));
  return queue;
}

// An optional sign and digits, nothing else, within 64 bits.
std::optional<std::int64_t> headerSeconds(const QByteArray& header) {
  static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+$"));
  const QString text = QString::fromLatin1(header);
  if (!form.match(text).hasMatch()) return std::nullopt;
  const std::string digits = (text.startsWith(QLatin1Char('+')) ? text.mid(1) : text).toStdString();
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

ShareClient::ShareClient(std::optional<QUrl> server, std::shared_ptr<ShareSecrets> secrets,
                         Configuration configuration)
    : server_(std::move(server)), secrets_(std::move(secrets)), configuration_(configuration) {}

ShareClient::~ShareClient() = default;

ShareClient& ShareClient::shared() {
  // The keyring's items say which service their tokens open.
  static ShareClient* client = [] {
    const std::optional<QUrl> server = configuredServer();
    return new ShareClient(server, server ? ShareSecrets::standard(server->host()) : ShareSecrets::standard());
  }();
  return *client;
}

std::optional<QUrl> ShareClient::acceptableServer(const QString& text) {
  QUrl url(text, QUrl::StrictMode);
  if (!SharedLink::isOpenable(url) || !url.query().isEmpty() || !url.fragment().isEmpty()) return std::nullopt;
  if (!url.path().endsWith(QLatin1Char('/'))) url.setPath(url.path() + QLatin1Char('/'));
  return url;
}

std::optional<QUrl> ShareClient::configuredServer() {
  const auto text = AppPaths::configuredText("Sharing.json", "ServerURL");
  return text ? acceptableServer(QString::fromStdString(*text)) : std::nullopt;
}

void ShareClient::installID(std::function<void(QString)> done) {
  // One made this session and not (yet) in the store: no request waits for the store to take it.
  if (unsavedInstallID_) return MainQueue::async([id = *unsavedInstallID_, done] { done(id); });
  const QString account = QStringLiteral("install");
  secrets_->read(account, [this, alive = std::weak_ptr<bool>(alive_), account, done](std::optional<QString> stored) {
    if (!alive.lock()) return;
    if (stored) return done(*stored);
    if (unsavedInstallID_) return done(*unsavedInstallID_);
    const QString made = json::uuidString(QUuid::createUuid());
    unsavedInstallID_ = made;
    secrets_->write(made, account, [this, alive, made](bool written) {
      // Once stored the store is the source again; a refused store keeps it in memory for the session.
      if (alive.lock() && written && unsavedInstallID_ == made) unsavedInstallID_.reset();
    });
    done(made);
  });
}

QByteArray ShareClient::userAgent() {
  const QString version = QCoreApplication::applicationVersion();
  return "Pictavo/" + (version.isEmpty() ? QByteArray("1") : version.toUtf8());
}

QNetworkRequest ShareClient::request(const QString& path) const {
  QUrl url = server_.value_or(QUrl());
  url.setPath(url.path() + path);
  return requestTo(url, configuration_.transferTimeout);
}

QNetworkRequest ShareClient::requestTo(const QUrl& url, std::chrono::milliseconds transferTimeout) {
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
  request.setTransferTimeout(int(transferTimeout.count()));
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  return request;
}

std::unique_ptr<QNetworkAccessManager> ShareClient::makeNetwork(const Configuration& configuration) {
  auto network = std::make_unique<QNetworkAccessManager>();
  network->setCookieJar(nullptr);
  network->setCache(nullptr);
  network->setTransferTimeout(int(configuration.transferTimeout.count()));
  network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  return network;
}

void ShareClient::limitAnswer(QNetworkReply* reply, const Configuration& configuration) {
  const qint64 maxBytes = configuration.maxAnswerBytes;
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
    if (received <= maxBytes && total <= maxBytes) return;
    reply->setProperty(endingProperty, QString::fromLatin1(oversizedEnding));
    reply->abort();
  });
  // The clock starts again while the request's own bytes go out: a large upload's answer is owed only after it.
  auto* answer = new QTimer(reply);
  answer->setSingleShot(true);
  answer->setInterval(configuration.answerLimit);
  QObject::connect(answer, &QTimer::timeout, reply, [reply] {
    if (reply->isFinished()) return;
    reply->setProperty(endingProperty, QString::fromLatin1(slowEnding));
    reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::uploadProgress, answer, [answer](qint64 sent, qint64) {
    if (sent > 0) answer->start();
  });
  answer->start();
}

void ShareClient::cancel(QNetworkReply* reply) {
  reply->setProperty(endingProperty, QString::fromLatin1(cancelledEnding));
  reply->abort();
}

ShareClient::ReplyFacts ShareClient::facts(QNetworkReply* reply) {
  ReplyFacts facts;
  const QString ending = reply->property(endingProperty).toString();
  if (ending == QLatin1String(oversizedEnding) || ending == QLatin1String(slowEnding)) {
    facts.transport =
        ending == QLatin1String(slowEnding) ? ReplyFacts::Transport::slow : ReplyFacts::Transport::oversized;
    return facts;
  }
  // A failure of the connection itself (codes below 100: a time-out, a closed connection, an abort) ends the
  // request whatever part of an answer had arrived. Only an abort Pictavo asked for is a cancellation.
  const QNetworkReply::NetworkError error = reply->error();
  if (error != QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError) {
    const bool ours = error == QNetworkReply::OperationCanceledError && ending == QLatin1String(cancelledEnding);
    facts.transport = ours ? ReplyFacts::Transport::cancelled : ReplyFacts::Transport::failed;
    return facts;
  }
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (status.isValid()) {
    facts.status = status.toInt();
    facts.body = reply->readAll();
    if (reply->hasRawHeader("Retry-After")) facts.retryAfterHeader = reply->rawHeader("Retry-After");
    return facts;
  }
  if (error != QNetworkReply::NoError) facts.transport = ReplyFacts::Transport::failed;
  return facts;
}

ShareClient::Result ShareClient::classify(const ReplyFacts& facts) {
  if (facts.transport == ReplyFacts::Transport::cancelled) return std::unexpected(ShareError::cancelled());
  if (facts.transport == ReplyFacts::Transport::failed) return std::unexpected(ShareError::offline());
  if (facts.transport == ReplyFacts::Transport::slow) return std::unexpected(ShareError::slowAnswer());
  if (facts.transport == ReplyFacts::Transport::oversized || !facts.status)
    return std::unexpected(ShareError::invalidResponse());
  json::Json body = json::Json::object();
  if (!facts.body.isEmpty()) {
    auto parsed =
        json::parse(std::string_view(facts.body.constData(), std::size_t(facts.body.size())), answerLimits);
    if (parsed && parsed->is_object()) body = std::move(*parsed);
  }
  const int status = *facts.status;
  if (status >= 200 && status <= 299) return variantOf(body).toMap();
  std::optional<std::int64_t> retryAfter = wholeNumber(body, "retryAfter");
  if (!retryAfter && facts.retryAfterHeader) retryAfter = headerSeconds(*facts.retryAfterHeader);
  QString code = QStringLiteral("http_%1").arg(status);
  if (const auto error = body.find("error"); error != body.end() && error->is_string())
    code = QString::fromStdString(error->get<std::string>());
  return std::unexpected(ShareError::refused(status, code, retryAfter, wholeNumber(body, "limit")));
}

void ShareClient::classifyAsync(ReplyFacts facts, std::function<void(Result)> done) {
  answerQueue().async([facts = std::move(facts), done = std::move(done)] {
    Result result = classify(facts);
    MainQueue::async([result = std::move(result), done] { done(result); });
  });
}

void ShareClient::send(const QNetworkRequest& request, const QByteArray& verb, const QByteArray& body,
                       Completion completion) {
  if (!server_) {
    MainQueue::async([completion = std::move(completion)] { completion(std::unexpected(ShareError::offline())); });
    return;
  }
  if (!network_) network_ = makeNetwork(configuration_);
  QNetworkReply* reply = network_->sendCustomRequest(request, verb, body);
  limitAnswer(reply, configuration_);
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, completion = std::move(completion)] {
    reply->deleteLater();
    classifyAsync(facts(reply), completion);
  });
}

void ShareClient::deleteShare(const QString& id, const QString& token,
                              std::function<void(std::optional<ShareError>)> completion) {
  const auto done = [completion = std::move(completion)](std::optional<ShareError> error) {
    if (completion) completion(std::move(error));
  };
  if (!SharedLink::isValidID(id)) {
    MainQueue::async([done] { done(ShareError::invalidResponse()); });
    return;
  }
  QNetworkRequest request = this->request(QStringLiteral("api/v1/shares/") + id);
  request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
  send(request, "DELETE", {}, [done](Result result) {
    if (result || (result.error().kind == ShareError::Kind::refused && result.error().status == 404)) return done({});
    done(result.error());
  });
}

}  // namespace pictavo
