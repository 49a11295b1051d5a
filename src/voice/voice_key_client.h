#pragma once

#include "sharing/share_client.h"

#include <QByteArray>
#include <QDateTime>
#include <QVariantMap>
#include <QString>
#include <QUrl>

#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace pictavo {

// A short-lived key of the speech service, handed out by the voice relay. Never logged.
struct VoiceKey {
  QString apiKey;
  QUrl websocketURL;  // always wss
  QString model;
  QDateTime expires;
  int maxSessionSeconds = 60;
  bool singleUse = false;

  // None when the reply lacks a member it needs or names anything but a wss endpoint.
  static std::optional<VoiceKey> fromReply(const QVariantMap& reply, const QDateTime& now);
  bool operator==(const VoiceKey&) const = default;
};

struct VoiceKeyError {
  enum class Kind { refused, offline, invalidResponse };
  Kind kind = Kind::invalidResponse;
  int status = 0;
  QString code;
  std::optional<std::int64_t> retryAfter;

  static VoiceKeyError offline() { return {Kind::offline, 0, {}, std::nullopt}; }
  static VoiceKeyError invalidResponse() { return {Kind::invalidResponse, 0, {}, std::nullopt}; }
  // The link-sharing client's failure as the relay's: transport trouble is offline, a refusal keeps its facts.
  static VoiceKeyError from(const ShareError& error);
  bool operator==(const VoiceKeyError&) const = default;
};

// Fetches, caches and hands out speech keys from the voice relay; joins concurrent requests into one and keeps
// the pauses callers set after refusals. Without a relay it stays paused, so that spoken labels stay on this
// computer. Main thread only.
class VoiceKeyClient {
 public:
  using Result = std::expected<VoiceKey, VoiceKeyError>;
  using Completion = std::function<void(const Result&)>;
  using Clock = std::function<QDateTime()>;
  // Performs one key request; `done` may run on any thread.
  using Transport =
      std::function<void(const QUrl& url, const QString& installID, std::function<void(ShareClient::ReplyFacts)> done)>;

  // Single-use keys that arrive already too short to use, in a row, before the waiters are told it failed.
  static constexpr int shortKeyLimit = 3;

  // The application's client: its relay is the "Orbeni.VoiceRelay" setting read at first use; empty means none.
  static VoiceKeyClient& shared();
  // The built-in transport: one POST without cookies or cache, 8 s at most.
  static Transport networkTransport();

  // Hands the install identifier to its argument once known.
  using InstallID = std::function<void(std::function<void(QString)>)>;

  VoiceKeyClient(std::optional<QUrl> server, Transport transport, InstallID installID,
                 Clock clock = QDateTime::currentDateTimeUtc);
  ~VoiceKeyClient();

  // The relay answers like the link-sharing service: its classification, then the key decoded from the body.
  static Result classify(const ShareClient::ReplyFacts& reply, const QDateTime& now);

  void fetch(Completion completion);
  void prefetch();
  void giveBack(const VoiceKey& key);
  void discard(const VoiceKey& key);
  bool isPaused() const;
  const std::optional<QDateTime>& pausedUntil() const { return pausedUntil_; }
  void pause(bool offline, std::int64_t seconds);
  // The network path's state; an offline pause ends once the network went down and came back.
  void networkChanged(bool available);

  bool hasRelay() const { return server_.has_value(); }
  bool isFetching() const { return fetching_; }
  const std::optional<VoiceKey>& kept() const { return kept_; }

 private:
  bool usable(const VoiceKey& key) const;
  void requestKey();
  void handle(const Result& result);

  std::optional<QUrl> server_;
  Transport transport_;
  InstallID installID_;
  std::optional<QString> knownInstallID_;
  Clock now_;
  std::optional<VoiceKey> kept_;
  std::deque<Completion> waiting_;
  bool fetching_ = false;
  int shortKeys_ = 0;
  std::optional<QDateTime> pausedUntil_;
  bool pausedOffline_ = false;
  bool sawNetworkDown_ = false;
  std::optional<bool> networkAvailable_;
  std::shared_ptr<VoiceKeyClient*> self_;
};

}  // namespace pictavo
