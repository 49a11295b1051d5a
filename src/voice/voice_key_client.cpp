#include "voice/voice_key_client.h"

#include "foundation/format/format.h"
#include "foundation/settings/app_settings.h"
#include "platform/dispatch/dispatch_queue.h"
#include "voice/voice_settings.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cmath>

namespace pictavo {
namespace {

// Keys live minutes; a year is past anything a relay means.
constexpr double longestKeySeconds = 365.0 * 24 * 3600;

// A number member of the relay's answer within [low, high]; none for anything else.
std::optional<double> keyNumber(const QVariantMap& reply, const QString& name, double low, double high) {
  const QVariant value = reply.value(name);
  if (value.typeId() != QMetaType::LongLong && value.typeId() != QMetaType::Double) return std::nullopt;
  const double number = value.toDouble();
  if (!std::isfinite(number) || number < low || number > high) return std::nullopt;
  return number;
}

std::optional<QString> keyText(const QVariantMap& reply, const QString& name) {
  const QVariant value = reply.value(name);
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  return value.toString();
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

std::optional<VoiceKey> VoiceKey::fromReply(const QVariantMap& reply, const QDateTime& now) {
  VoiceKey key;
  key.apiKey = keyText(reply, QStringLiteral("api_key")).value_or(QString());
  if (key.apiKey.isEmpty()) return std::nullopt;
  const auto url = keyText(reply, QStringLiteral("websocket_url"));
  if (!url) return std::nullopt;
  key.websocketURL = QUrl(*url, QUrl::StrictMode);
  // Exactly "wss": the key must never travel in the clear.
  if (!key.websocketURL.isValid() || !url->startsWith(QLatin1String("wss:"))) return std::nullopt;
  if (const QVariant expiresIn = reply.value(QStringLiteral("expires_in"));
      expiresIn.typeId() == QMetaType::LongLong || expiresIn.typeId() == QMetaType::Double) {
    const auto seconds = keyNumber(reply, QStringLiteral("expires_in"), 0, longestKeySeconds);
    if (!seconds) return std::nullopt;
    key.expires = now.addMSecs(std::llround(*seconds * 1000));
  } else {
    // An internet date-time carries its offset; one without is refused rather than read as local time.
    const auto at = Format::internetDate(keyText(reply, QStringLiteral("expires_at")).value_or(QString()));
    if (!at) return std::nullopt;
    key.expires = *at;
  }
  key.model = keyText(reply, QStringLiteral("model")).value_or(QStringLiteral("stt-rt-v5"));
  const auto session = keyNumber(reply, QStringLiteral("max_session_seconds"), -2e9, 2e9);
  key.maxSessionSeconds = session && std::floor(*session) == *session ? int(*session) : 60;
  const QVariant singleUse = reply.value(QStringLiteral("single_use"));
  key.singleUse = singleUse.typeId() == QMetaType::Bool && singleUse.toBool();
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
    case ShareError::Kind::slowAnswer:
      return offline();
    case ShareError::Kind::invalidResponse:
    case ShareError::Kind::fileUnavailable:
    case ShareError::Kind::keyringSilent:
      break;
  }
  return invalidResponse();
}

VoiceKeyClient::Result VoiceKeyClient::classify(const ShareClient::ReplyFacts& reply, const QDateTime& now) {
  const ShareClient::Result body = ShareClient::classify(reply);
  if (!body) return std::unexpected(VoiceKeyError::from(body.error()));
  if (auto key = VoiceKey::fromReply(*body, now)) return *key;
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
    if (!installID.isEmpty()) (*client)->knownInstallID_ = installID;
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
  // The secret store is asked once: the identifier never changes.
  if (knownInstallID_) return send(*knownInstallID_);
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
