#include "voice/voice_key_client.h"

#include "sharing/share_test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

const QDateTime start = QDateTime::fromSecsSinceEpoch(1800000000, QTimeZone::utc());

struct Relay {
  std::vector<std::function<void(ShareClient::ReplyFacts)>> pending;
  std::vector<QString> sentIDs;
  int idReads = 0;
  QDateTime now = start;
  VoiceKeyClient client{QUrl("https://relay.test/"),
                        [this](const QUrl& url, const QString& id, std::function<void(ShareClient::ReplyFacts)> done) {
                          EXPECT_EQ(url.toString(), "https://relay.test/v1/key");
                          sentIDs.push_back(id);
                          pending.push_back(std::move(done));
                        },
                        [this](auto done) {
                          ++idReads;
                          done(QStringLiteral("install"));
                        },
                        [this] { return now; }};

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

TEST(VoiceKeyClient, TheInstallIdentifierIsReadFromTheSecretStoreOnce) {
  Relay relay;
  std::vector<VoiceKeyClient::Result> got;
  for (const char* name : {"a", "b", "c"}) {
    relay.client.fetch([&](const auto& r) { got.push_back(r); });
    relay.answer(200, key(name, 300, true));
  }
  EXPECT_EQ(names(got), (std::vector<QString>{"a", "b", "c"}));
  EXPECT_EQ(relay.sentIDs, (std::vector<QString>(3, "install")));
  EXPECT_EQ(relay.idReads, 1);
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
      // Numbers past any key's life are refused, not turned into undefined times.
      {replyFacts(200, R"({"api_key":"k","websocket_url":"wss://x/y","expires_in":1e300})"),
       std::unexpected(VoiceKeyError::invalidResponse())},
      {replyFacts(200, R"({"api_key":"k","websocket_url":"wss://x/y","expires_in":-1e300})"),
       std::unexpected(VoiceKeyError::invalidResponse())},
      {replyFacts(200, R"({"api_key":"k","websocket_url":"wss://x/y","expires_in":60,"max_session_seconds":1e300})"),
       VoiceKey{"k", QUrl("wss://x/y"), "stt-rt-v5", start.addSecs(60), 60, false}},
      {replyFacts(200, "[1,2]"), std::unexpected(VoiceKeyError::invalidResponse())},
      {failed, std::unexpected(VoiceKeyError::offline())},
      {cancelled, std::unexpected(VoiceKeyError::offline())},
      {Facts(), std::unexpected(VoiceKeyError::invalidResponse())},
      {replyFacts(200, R"({"api_key":"k","websocket_url":"wss://x/y","expires_in":90,"max_session_seconds":30})"),
       VoiceKey{"k", QUrl("wss://x/y"), "stt-rt-v5", start.addSecs(90), 30, false}},
      {replyFacts(200, R"({"api_key":"k","websocket_url":"wss://x/y","expires_at":"2027-01-15T08:00:00.5Z","model":"m"})"),
       VoiceKey{"k", QUrl("wss://x/y"), "m", QDateTime::fromString("2027-01-15T08:00:00.5Z", Qt::ISODateWithMs), 60, false}},
      {replyFacts(200, R"({"api_key":"k","websocket_url":"wss://x/y","expires_at":"2027-01-15T10:00:00+02:00"})"),
       VoiceKey{"k", QUrl("wss://x/y"), "stt-rt-v5", QDateTime::fromString("2027-01-15T08:00:00Z", Qt::ISODate), 60, false}},
      // Without its offset the time could be anyone's.
      {replyFacts(200, R"({"api_key":"k","websocket_url":"wss://x/y","expires_at":"2027-01-15T08:00:00"})"),
       std::unexpected(VoiceKeyError::invalidResponse())},
      {replyFacts(200, R"({"api_key":"k","websocket_url":"wss://x/y","expires_at":"2027-01-15"})"),
       std::unexpected(VoiceKeyError::invalidResponse())},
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
  VoiceKeyClient client(std::nullopt, [&](const QUrl&, const QString&, auto) { ++asked; }, [](auto done) { done(QString()); });
  EXPECT_TRUE(client.isPaused());
  client.prefetch();
  std::optional<VoiceKeyClient::Result> got;
  client.fetch([&](const auto& r) { got = r; });
  EXPECT_EQ(asked, 0);
  ASSERT_TRUE(got);
  EXPECT_FALSE(*got);
}

// Node's own HTTP server on loopback plays the relay: a refusal with Retry-After, an unavailable service, a key
// for an unencrypted socket and a good key; the built-in transport's requests arrive as the relay expects them.
TEST(VoiceKeyClient, TheBuiltInTransportAgainstNodesHttpServer) {
  const char* relay = R"(
const http = require('http');
const answers = [
  [429, {'Content-Type': 'application/json', 'Retry-After': '120'}, '{"error":"rate_limited"}'],
  [503, {}, ''],
  [200, {'Content-Type': 'application/json'}, '{"api_key":"k","websocket_url":"ws://127.0.0.1/x","expires_in":300}'],
  [200, {'Content-Type': 'application/json'}, '{"api_key":"k","websocket_url":"wss://speech.test/x","expires_in":300}'],
];
let n = 0;
const server = http.createServer((request, response) => {
  let length = 0;
  request.on('data', (chunk) => { length += chunk.length; });
  request.on('end', () => {
    console.log(JSON.stringify({method: request.method, url: request.url, install: request.headers['x-pictavo-install'],
                                agent: request.headers['user-agent'], cookie: request.headers['cookie'] || '', length}));
    const [status, headers, body] = answers[Math.min(n++, answers.length - 1)];
    response.writeHead(status, headers);
    response.end(body);
  });
});
server.listen(0, '127.0.0.1', () => console.log('port ' + server.address().port));
)";
  QProcess node;
  node.start(QStringLiteral("node"), {QStringLiteral("-e"), QString::fromUtf8(relay)});
  ASSERT_TRUE(node.waitForStarted(10'000));
  QStringList lines;
  const auto readLines = [&] {
    while (node.canReadLine()) lines << QString::fromUtf8(node.readLine()).trimmed();
  };
  QDeadlineTimer started(30'000);
  while (lines.isEmpty() && !started.hasExpired()) {
    node.waitForReadyRead(100);
    readLines();
  }
  ASSERT_FALSE(lines.isEmpty()) << node.readAllStandardError().toStdString();
  const QString port = lines.takeFirst().section(u' ', 1);

  VoiceKeyClient client{QUrl(QStringLiteral("http://127.0.0.1:%1/relay/").arg(port)), VoiceKeyClient::networkTransport(),
                        [](auto done) { done(QStringLiteral("install-1")); }};
  const auto fetched = [&] {
    std::optional<VoiceKeyClient::Result> result;
    client.fetch([&](const VoiceKeyClient::Result& r) { result = r; });
    QDeadlineTimer deadline(30'000);
    while (!result && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return result;
  };
  EXPECT_EQ(fetched(), VoiceKeyClient::Result(std::unexpected(
                           VoiceKeyError{VoiceKeyError::Kind::refused, 429, "rate_limited", 120})));
  EXPECT_EQ(fetched(), VoiceKeyClient::Result(std::unexpected(
                           VoiceKeyError{VoiceKeyError::Kind::refused, 503, "http_503", std::nullopt})));
  EXPECT_EQ(fetched(), VoiceKeyClient::Result(std::unexpected(VoiceKeyError::invalidResponse())));
  const auto good = fetched();
  ASSERT_TRUE(good && *good);
  EXPECT_EQ((*good)->websocketURL, QUrl(QStringLiteral("wss://speech.test/x")));

  QDeadlineTimer heard(10'000);
  while (lines.size() < 4 && !heard.hasExpired()) {
    node.waitForReadyRead(100);
    readLines();
  }
  node.kill();
  node.waitForFinished(5000);
  ASSERT_EQ(lines.size(), 4);
  for (const QString& line : lines) {
    const QJsonObject request = QJsonDocument::fromJson(line.toUtf8()).object();
    EXPECT_EQ(request.value("method").toString(), "POST");
    EXPECT_EQ(request.value("url").toString(), "/relay/v1/key");
    EXPECT_EQ(request.value("install").toString(), "install-1");
    EXPECT_TRUE(request.value("agent").toString().startsWith("Pictavo/")) << line.toStdString();
    EXPECT_EQ(request.value("cookie").toString(), "");
    EXPECT_EQ(request.value("length").toInt(), 0);
  }
}

}  // namespace
}  // namespace pictavo
