#include "voice/voice_key_client.h"

#include "foundation/settings/app_settings.h"
#include "platform/dispatch/dispatch_queue.h"
#include "voice/voice_settings.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace pictavo {
namespace {

std::optional<int> integerMember(const QJsonObject& json, const char* name) {
  const QJsonValue value = json.value(QLatin1String(name));
  if (!value.isDouble()) return std::nullopt;
  const double number = value.toDouble();
  if (number != std::floor(number) || std::abs(number) > 2e9) return std::nullopt;
  return int(number);
}

}  // namespace

// A short time limit, since a label waits for the key.
VoiceKeyClient::Transport VoiceKeyClient::networkTransport() {
  return [](const QUrl& url, const QString& installID, std::function<void(ShareClient::ReplyFacts)> done) {
    static QNetworkAccessManager* manager = ShareClient::makeNetwork().release();
    QNetworkRequest request = ShareClient::requestTo(url);
    request.setTransferTimeout(8000);
    request.setRawHeader("X-Pictavo-Install", installID.toUtf8());
    QNetworkReply* reply = manager->post(request, QByteArray());
    ShareClient::limitAnswer(reply);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
      reply->deleteLater();
      done(ShareClient::facts(reply));
    });
  };
}

std::optional<VoiceKey> VoiceKey::fromJson(const QJsonObject& json, const QDateTime& now) {
  VoiceKey key;
  key.apiKey = json.value("api_key").toString();
  if (key.apiKey.isEmpty()) return std::nullopt;
  const QJsonValue url = json.value("websocket_url");
  if (!url.isString()) return std::nullopt;
  key.websocketURL = QUrl(url.toString(), QUrl::StrictMode);
  // Exactly "wss": the key must never travel in the clear.
  if (!key.websocketURL.isValid() || !url.toString().startsWith(QLatin1String("wss:"))) return std::nullopt;
  const QJsonValue expiresIn = json.value("expires_in");
  if (expiresIn.isDouble()) {
    key.expires = now.addMSecs(qint64(expiresIn.toDouble() * 1000));
  } else {
    const QDateTime at = QDateTime::fromString(json.value("expires_at").toString(), Qt::ISODateWithMs);
    if (!at.isValid()) return std::nullopt;
    key.expires = at;
  }
  key.model = json.value("model").isString() ? json.value("model").toString() : QStringLiteral("stt-rt-v5");
  key.maxSessionSeconds = integerMember(json, "max_session_seconds").value_or(60);
  key.singleUse = json.value("single_use").isBool() && json.value("single_use").toBool();
  return key;
}

VoiceKeyClient& VoiceKeyClient::shared() {
  static VoiceKeyClient client(voiceRelay(AppSettings::shared()), networkTransport(),
                               // One identifier for the installation, kept in the secret store with the links' tokens.
                               [](auto done) { ShareClient::shared().installID(std::move(done)); });
  return client;
}

VoiceKeyClient::VoiceKeyClient(std::optional<QUrl> server, Transport transport, InstallID installID,
                               Clock clock)
    : server_(std::move(server)), transport_(std::move(transport)), installID_(std::move(installID)),
      now_(std::move(clock)), self_(std::make_shared<VoiceKeyClient*>(this)) {}

VoiceKeyClient::~VoiceKeyClient() { *self_ = nullptr; }

VoiceKeyError VoiceKeyError::from(const ShareError& error) {
  switch (error.kind) {
    case ShareError::Kind::refused:
      return {Kind::refused, error.status, error.code, error.retryAfter};
    case ShareError::Kind::offline:
    case ShareError::Kind::cancelled:
    case ShareError::Kind::timedOut:
      return offline();
    case ShareError::Kind::invalidResponse:
    case ShareError::Kind::fileUnavailable:
      break;
  }
  return invalidResponse();
}

VoiceKeyClient::Result VoiceKeyClient::classify(const ShareClient::ReplyFacts& reply, const QDateTime& now) {
  const ShareClient::Result body = ShareClient::classify(reply);
  if (!body) return std::unexpected(VoiceKeyError::from(body.error()));
  if (auto key = VoiceKey::fromJson(QJsonObject::fromVariantMap(*body), now)) return *key;
  return std::unexpected(VoiceKeyError::invalidResponse());
}

bool VoiceKeyClient::usable(const VoiceKey& key) const { return key.expires > now_().addSecs(10); }

bool VoiceKeyClient::isPaused() const {
  // Without a relay nothing may leave this computer: always paused.
  return !server_ || (pausedUntil_ && now_() < *pausedUntil_);
}

void VoiceKeyClient::fetch(Completion completion) {
  if (kept_ && usable(*kept_)) {
    const VoiceKey key = *kept_;
    if (key.singleUse) kept_.reset();
    completion(key);
    return;
  }
  waiting_.push_back(std::move(completion));
  if (!fetching_) requestKey();
}

void VoiceKeyClient::prefetch() {
  if (isPaused() || fetching_ || (kept_ && usable(*kept_))) return;
  requestKey();
}

void VoiceKeyClient::giveBack(const VoiceKey& key) {
  if (!kept_ && usable(key)) kept_ = key;
}

void VoiceKeyClient::discard(const VoiceKey& key) {
  if (kept_ == key) kept_.reset();
}

void VoiceKeyClient::pause(bool offline, std::int64_t seconds) {
  const QDateTime until = now_().addSecs(seconds);
  if (pausedUntil_ && *pausedUntil_ >= until) return;
  pausedUntil_ = until;
  pausedOffline_ = offline;
  sawNetworkDown_ = offline && networkAvailable_ == false;
  if (offline && transport_ && server_) {
    // The network path is watched once per client, from the first offline pause on.
    static bool watching = false;
    if (!watching && QNetworkInformation::loadDefaultBackend()) {
      watching = true;
      QObject::connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged,
                       QCoreApplication::instance(), [self = std::weak_ptr<VoiceKeyClient*>(self_)](auto reachability) {
                         if (auto client = self.lock(); client && *client) {
                           (*client)->networkChanged(reachability == QNetworkInformation::Reachability::Online);
                         }
                       });
    }
  }
}

void VoiceKeyClient::networkChanged(bool available) {
  networkAvailable_ = available;
  if (!pausedOffline_ || !pausedUntil_ || now_() >= *pausedUntil_) return;
  if (!available) {
    sawNetworkDown_ = true;
  } else if (sawNetworkDown_) {
    pausedUntil_.reset();
    pausedOffline_ = false;
    sawNetworkDown_ = false;
  }
}

void VoiceKeyClient::requestKey() {
  kept_.reset();
  if (!server_ || !transport_) {
    handle(std::unexpected(VoiceKeyError::invalidResponse()));
    return;
  }
  fetching_ = true;
  QUrl url = *server_;
  url.setPath(url.path().endsWith('/') ? url.path() + "v1/key" : url.path() + "/v1/key");
  const auto send = [self = std::weak_ptr<VoiceKeyClient*>(self_), url](const QString& installID) {
    auto client = self.lock();
    if (!client || !*client) return;
    (*client)->transport_(url, installID, [self](ShareClient::ReplyFacts reply) {
      MainQueue::async([self, reply = std::move(reply)] {
        auto client = self.lock();
        if (!client || !*client) return;
        (*client)->fetching_ = false;
        (*client)->handle(classify(reply, (*client)->now_()));
      });
    });
  };
  if (!installID_) return send(QString());
  installID_(send);
}

void VoiceKeyClient::handle(const Result& result) {
  if (!result) {
    shortKeys_ = 0;
    auto taken = std::move(waiting_);
    waiting_.clear();
    for (auto& completion : taken) completion(result);
    return;
  }
  kept_ = *result;
  if (!result->singleUse) {
    shortKeys_ = 0;
    auto taken = std::move(waiting_);
    waiting_.clear();
    for (auto& completion : taken) completion(*result);
    return;
  }
  if (!waiting_.empty() && !usable(*kept_)) {
    // Keys that arrive nearly spent would otherwise be asked for without end.
    if (++shortKeys_ >= shortKeyLimit) {
      handle(std::unexpected(VoiceKeyError::invalidResponse()));
      return;
    }
  } else if (!waiting_.empty()) {
    shortKeys_ = 0;
    kept_.reset();
    Completion first = std::move(waiting_.front());
    waiting_.pop_front();
    first(*result);
  }
  if (!waiting_.empty() && !fetching_) requestKey();
}

}  // namespace pictavo
