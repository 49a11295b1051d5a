#include "voice/voice_key_client.h"

#include "sharing/share_test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

const QDateTime start = QDateTime::fromSecsSinceEpoch(1800000000, QTimeZone::utc());

struct Relay {
  std::vector<std::function<void(ShareClient::ReplyFacts)>> pending;
  QDateTime now = start;
  VoiceKeyClient client{QUrl("https://relay.test/"),
                        [this](const QUrl& url, const QString&, std::function<void(ShareClient::ReplyFacts)> done) {
                          EXPECT_EQ(url.toString(), "https://relay.test/v1/key");
                          pending.push_back(std::move(done));
                        },
                        [] { return QStringLiteral("install"); }, [this] { return now; }};

  // Answers the oldest request and lets the answer reach the main thread.
  void answer(int status, const QByteArray& body) {
    ASSERT_FALSE(pending.empty());
    auto done = std::move(pending.front());
    pending.erase(pending.begin());
    done(testing::replyFacts(status, body));
    QDeadlineTimer deadline(5000);
    while (client.isFetching() && pending.empty() && !deadline.hasExpired()) QCoreApplication::processEvents();
  }
};

QByteArray key(const char* name, int expiresIn = 300, bool singleUse = false) {
  return QStringLiteral(R"({"api_key":"%1","websocket_url":"wss://speech.test/x","expires_in":%2,"single_use":%3})")
      .arg(name).arg(expiresIn).arg(singleUse ? "true" : "false").toUtf8();
}

std::vector<QString> names(const std::vector<VoiceKeyClient::Result>& results) {
  std::vector<QString> out;
  for (const auto& r : results) out.push_back(r ? r->apiKey : QStringLiteral("error"));
  return out;
}

TEST(VoiceKeyClient, ConcurrentFetchesShareOneReusableKey) {
  Relay relay;
  std::vector<VoiceKeyClient::Result> got;
  relay.client.fetch([&](const auto& r) { got.push_back(r); });
  relay.client.fetch([&](const auto& r) { got.push_back(r); });
  EXPECT_EQ(relay.pending.size(), 1u);
  relay.answer(200, key("a"));
  EXPECT_EQ(names(got), (std::vector<QString>{"a", "a"}));
  EXPECT_EQ(got[0]->model, "stt-rt-v5");
  EXPECT_EQ(got[0]->maxSessionSeconds, 60);
  relay.now = start.addSecs(290);  // exactly 10 s left: no longer usable
  relay.client.fetch([&](const auto& r) { got.push_back(r); });
  EXPECT_EQ(relay.pending.size(), 1u);
}

TEST(VoiceKeyClient, SingleUseKeysServeOneCallerEach) {
  Relay relay;
  std::vector<VoiceKeyClient::Result> got;
  relay.client.fetch([&](const auto& r) { got.push_back(r); });
  relay.client.fetch([&](const auto& r) { got.push_back(r); });
  relay.answer(200, key("a", 300, true));
  EXPECT_EQ(names(got), (std::vector<QString>{"a"}));
  ASSERT_EQ(relay.pending.size(), 1u);
  relay.answer(200, key("b", 300, true));
  EXPECT_EQ(names(got), (std::vector<QString>{"a", "b"}));
  EXPECT_FALSE(relay.client.kept());
}

TEST(VoiceKeyClient, NearlySpentSingleUseKeysStopAfterThreeInARow) {
  Relay relay;
  std::vector<VoiceKeyClient::Result> got;
  relay.client.fetch([&](const auto& r) { got.push_back(r); });
  for (int i = 0; i < VoiceKeyClient::shortKeyLimit; ++i) relay.answer(200, key("short", 5, true));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].error(), VoiceKeyError::invalidResponse());
  EXPECT_TRUE(relay.pending.empty());
}

TEST(VoiceKeyClient, RepliesAreClassified) {
  using Facts = ShareClient::ReplyFacts;
  struct Row {
    Facts reply;
    VoiceKeyClient::Result result;
  };
  using testing::replyFacts;
  Facts failed, cancelled;
  failed.transport = Facts::Transport::failed;
  cancelled.transport = Facts::Transport::cancelled;
  const std::vector<Row> rows{
      {replyFacts(429, R"({"error":"rate_limited","retryAfter":120,"limit":5})"),
       std::unexpected(VoiceKeyError{VoiceKeyError::Kind::refused, 429, "rate_limited", 120})},
      {replyFacts(503, {}, "30"), std::unexpected(VoiceKeyError{VoiceKeyError::Kind::refused, 503, "http_503", 30})},
      {replyFacts(503, {}, "soon"),
       std::unexpected(VoiceKeyError{VoiceKeyError::Kind::refused, 503, "http_503", std::nullopt})},
      {replyFacts(200, R"({"api_key":"k","websocket_url":"WSS://x/y","expires_in":60})"),
       std::unexpected(VoiceKeyError::invalidResponse())},
      {replyFacts(200, R"({"api_key":"k","websocket_url":"ws://x/y","expires_in":60})"),
       std::unexpected(VoiceKeyError::invalidResponse())},
      {replyFacts(200, R"({})"), std::unexpected(VoiceKeyError::invalidResponse())},
      {replyFacts(200, "[1,2]"), std::unexpected(VoiceKeyError::invalidResponse())},
      {failed, std::unexpected(VoiceKeyError::offline())},
      {cancelled, std::unexpected(VoiceKeyError::offline())},
      {Facts(), std::unexpected(VoiceKeyError::invalidResponse())},
      {replyFacts(200, R"({"api_key":"k","websocket_url":"wss://x/y","expires_in":90,"max_session_seconds":30})"),
       VoiceKey{"k", QUrl("wss://x/y"), "stt-rt-v5", start.addSecs(90), 30, false}},
      {replyFacts(200, R"({"api_key":"k","websocket_url":"wss://x/y","expires_at":"2027-01-15T08:00:00.5Z","model":"m"})"),
       VoiceKey{"k", QUrl("wss://x/y"), "m", QDateTime::fromString("2027-01-15T08:00:00.5Z", Qt::ISODateWithMs), 60, false}},
  };
  for (const Row& row : rows) EXPECT_EQ(VoiceKeyClient::classify(row.reply, start), row.result) << row.reply.body.toStdString();
}

TEST(VoiceKeyClient, PausesOnlyGrowAndOfflineOnesEndWhenTheNetworkReturns) {
  Relay relay;
  relay.client.pause(false, 60);
  relay.client.pause(true, 30);
  EXPECT_EQ(relay.client.pausedUntil(), start.addSecs(60));
  relay.client.networkChanged(false);
  relay.client.networkChanged(true);
  EXPECT_TRUE(relay.client.isPaused()) << "not an offline pause";

  Relay offline;
  offline.client.pause(true, 30);
  offline.client.networkChanged(true);
  EXPECT_TRUE(offline.client.isPaused()) << "available alone does not lift it";
  offline.client.networkChanged(false);
  offline.client.networkChanged(true);
  EXPECT_FALSE(offline.client.isPaused());
}

TEST(VoiceKeyClient, WithoutARelayItStaysPausedAndNeverAsks) {
  int asked = 0;
  VoiceKeyClient client(std::nullopt, [&](const QUrl&, const QString&, auto) { ++asked; }, [] { return QString(); });
  EXPECT_TRUE(client.isPaused());
  client.prefetch();
  std::optional<VoiceKeyClient::Result> got;
  client.fetch([&](const auto& r) { got = r; });
  EXPECT_EQ(asked, 0);
  ASSERT_TRUE(got);
  EXPECT_FALSE(*got);
}

}  // namespace
}  // namespace pictavo
