#include "sharing/share_client.h"

#include "platform/testing/event_loop.h"
#include "sharing/share_test_support.h"
#include "sharing/sharing.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Facts = ShareClient::ReplyFacts;

using testing::replyFacts;

TEST(ShareClientTest, RepliesAreClassified) {
  struct Case {
    const char* name;
    Facts facts;
    std::optional<ShareError> error;  // none: success
  };
  const std::vector<Case> cases = {
      {"204 without body", replyFacts(204), std::nullopt},
      {"200 with an array", replyFacts(200, "[1,2]"), std::nullopt},
      {"429 rate limited", replyFacts(429, R"({"error":"rate_limited","retryAfter":125})"),
       ShareError::refused(429, "rate_limited", 125)},
      {"503 Retry-After header", replyFacts(503, {}, "30"), ShareError::refused(503, "http_503", 30)},
      {"HTTP-date header", replyFacts(503, {}, "Wed, 21 Oct 2015 07:28:00 GMT"), ShareError::refused(503, "http_503")},
      {"lone plus", replyFacts(503, {}, "+"), ShareError::refused(503, "http_503")},
      {"space in front", replyFacts(503, {}, " 30"), ShareError::refused(503, "http_503")},
      {"text retryAfter falls back to the header", replyFacts(429, R"({"retryAfter":"5"})", "120"),
       ShareError::refused(429, "http_429", 120)},
      {"text limit", replyFacts(413, R"({"error":"too_large","limit":"5"})"), ShareError::refused(413, "too_large")},
      {"whole double limit", replyFacts(413, R"({"error":"too_large","limit":2.0e6})"),
       ShareError::refused(413, "too_large", std::nullopt, 2'000'000)},
      {"no answer", Facts{}, ShareError::invalidResponse()},
      {"cancelled", Facts{Facts::Transport::cancelled}, ShareError::cancelled()},
      {"transport failure", Facts{Facts::Transport::failed}, ShareError::offline()},
      {"answer past the limit", Facts{Facts::Transport::oversized}, ShareError::invalidResponse()},
      {"nested past the limit, taken as no body", replyFacts(429, QByteArray(100, '[') + QByteArray(100, ']')),
       ShareError::refused(429, "http_429")},
  };
  for (const Case& c : cases) {
    const ShareClient::Result result = ShareClient::classify(c.facts);
    if (!c.error) {
      EXPECT_TRUE(result.has_value()) << c.name;
      if (result) { EXPECT_TRUE(result->isEmpty()) << c.name; }
    } else {
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_EQ(result.error(), *c.error) << c.name;
    }
  }
}

TEST(ShareClientTest, SentencesNameTheWait) {
  EXPECT_EQ(ShareError::refused(429, "rate_limited", 125).message(),
            "You've shared a lot in the last hour. Try again in 3 min.");
  EXPECT_EQ(ShareError::refused(429, "busy").message(), "Sharing is busy right now. Try again in 1 min.");
  EXPECT_EQ(ShareError::refused(503, "http_503", 30).message(),
            "Pictavo Cloud couldn't take the upload right now. Try again later.");
  EXPECT_EQ(ShareError::refused(413, "http_413").message(), "Pictavo Cloud refused the upload (http_413).");
  EXPECT_EQ(ShareError::minutesToWait(std::numeric_limits<std::int64_t>::max()),
            std::numeric_limits<std::int64_t>::max() / 60 + 1);
  EXPECT_EQ(ShareError::minutesToWait(-5), 1);
  EXPECT_EQ(ShareError::minutesToWait(0), 1);
}

TEST(ShareClientTest, EveryFailureNamesTheServiceTheUserAgreedTo) {
  ShareClient named(QUrl(QStringLiteral("https://links.example.org/")), std::make_shared<MemorySecrets>());
  Sharing::setClient(&named);
  const std::shared_ptr<void> restore(nullptr, [](void*) { Sharing::setClient(nullptr); });
  const std::vector<ShareError> errors = {ShareError::offline(), ShareError::invalidResponse(),
                                          ShareError::refused(410, "upload_expired"), ShareError::slowAnswer(),
                                          ShareError::refused(413, "http_413"), ShareError::refused(503, "http_503")};
  for (const ShareError& error : errors) {
    EXPECT_TRUE(error.message().contains(QStringLiteral("links.example.org"))) << error.message().toStdString();
    EXPECT_FALSE(error.message().contains(QStringLiteral("Pictavo Cloud"))) << error.message().toStdString();
  }
  EXPECT_EQ(ShareError::refused(413, "http_413").message(), "links.example.org refused the upload (http_413).");
  EXPECT_EQ(ShareError::slowAnswer().message(),
            "links.example.org answered too slowly, so Pictavo stopped waiting. Try again later.");
}

TEST(ShareClientTest, OnlyHttpsOrLoopbackServersAreTaken) {
  EXPECT_TRUE(ShareClient::acceptableServer("https://share.example/"));
  EXPECT_TRUE(ShareClient::acceptableServer("http://127.0.0.1:8080"));
  EXPECT_FALSE(ShareClient::acceptableServer("http://share.example/"));
  EXPECT_FALSE(ShareClient::acceptableServer("ftp://127.0.0.1/"));
  EXPECT_EQ(ShareClient::acceptableServer("https://share.example/base")->toString(), "https://share.example/base/");
}

TEST(ShareClientTest, DeletingSendsTheBearerTokenAndTakesAMissingShareAsDeleted) {
  testing::FakeShareService service([](const testing::FakeRequest& request) {
    if (request.path.endsWith("/gone")) return testing::jsonResponse(404, R"({"error":"not_found"})");
    if (request.path.endsWith("/theirs")) return testing::jsonResponse(403, R"({"error":"forbidden"})");
    return testing::FakeResponse{204};
  });
  ShareClient client(service.url(), std::make_shared<MemorySecrets>());
  std::vector<std::optional<ShareError>> outcomes;
  for (const char* id : {"abc_1-2", "gone", "theirs"})
    client.deleteShare(id, "tok", [&](std::optional<ShareError> error) { outcomes.push_back(error); });
  ASSERT_TRUE(processEventsUntil([&] { return outcomes.size() == 3; }));
  std::sort(outcomes.begin(), outcomes.end(), [](const auto& a, const auto& b) { return a.has_value() < b.has_value(); });
  EXPECT_FALSE(outcomes[0]);
  EXPECT_FALSE(outcomes[1]);
  EXPECT_EQ(outcomes[2], ShareError::refused(403, "forbidden"));
  ASSERT_EQ(service.requests().size(), 3u);
  for (const auto& request : service.requests()) {
    EXPECT_EQ(request.method, "DELETE");
    EXPECT_EQ(request.headers.value("authorization"), "Bearer tok");
    EXPECT_TRUE(request.headers.value("user-agent").startsWith("Pictavo/"));
  }
}

TEST(ShareClientTest, AnIdThatIsNotPlainIsNeverSent) {
  testing::FakeShareService service([](const testing::FakeRequest&) { return testing::FakeResponse{204}; });
  ShareClient client(service.url(), std::make_shared<MemorySecrets>());
  std::optional<std::optional<ShareError>> outcome;
  client.deleteShare("../../admin", "tok", [&](std::optional<ShareError> error) { outcome = error; });
  ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }));
  EXPECT_EQ(*outcome, ShareError::invalidResponse());
  EXPECT_TRUE(service.requests().empty());
}

// Limits short enough for a test; the service's answers stay far below the answer limit.
constexpr ShareClient::Configuration quick{.transferTimeout = std::chrono::milliseconds(300),
                                           .answerLimit = std::chrono::milliseconds(1500),
                                           .maxAnswerBytes = 1 << 20};

TEST(ShareClientTest, AStalledOrDroppedRequestIsOfflineADrippingAnswerTooSlowAndAnOversizedOneNotUnderstood) {
  struct Case {
    const char* name;
    testing::FakeResponse response;
    ShareError error;
  };
  const std::vector<Case> cases = {
      {"held past the transfer limit", {.stall = true}, ShareError::offline()},
      {"connection closed", {.close = true}, ShareError::offline()},
      {"answer dripping past the answer limit", {.status = 200, .body = QByteArray(1000, ' '), .dripMilliseconds = 50},
       ShareError::slowAnswer()},
      {"answer past 1 MiB", {.status = 200, .body = QByteArray(2 << 20, ' ')}, ShareError::invalidResponse()},
  };
  for (const Case& c : cases) {
    testing::FakeShareService service([&c](const testing::FakeRequest&) { return c.response; });
    ShareClient client(service.url(), std::make_shared<MemorySecrets>(), quick);
    std::optional<ShareClient::Result> result;
    client.send(client.request("api/v1/shares"), "POST", "{}", [&](ShareClient::Result r) { result = std::move(r); });
    ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); })) << c.name;
    ASSERT_FALSE(result->has_value()) << c.name;
    EXPECT_EQ(result->error(), c.error) << c.name;

    // A deletion that gets no answer says so instead of passing for a cancellation.
    std::optional<std::optional<ShareError>> deleted;
    client.deleteShare("abc", "tok", [&](std::optional<ShareError> error) { deleted = error; });
    ASSERT_TRUE(processEventsUntil([&] { return deleted.has_value(); })) << c.name;
    EXPECT_EQ(*deleted, c.error) << c.name;
  }
}

TEST(ShareClientTest, OnlyAnAbortPictavoAskedForIsACancellation) {
  testing::FakeShareService service([](const testing::FakeRequest&) { return testing::FakeResponse{.stall = true}; });
  const auto network = ShareClient::makeNetwork(quick);
  const auto facts = [&](bool ours) {
    QNetworkReply* reply = network->get(ShareClient::requestTo(service.url(), std::chrono::seconds(30)));
    std::optional<ShareClient::ReplyFacts> facts;
    QObject::connect(reply, &QNetworkReply::finished, reply, [&facts, reply] {
      facts = ShareClient::facts(reply);
      reply->deleteLater();
    });
    processEventsUntil([&] { return service.requests().size() == (ours ? 1u : 2u); });
    if (ours) ShareClient::cancel(reply);
    else reply->abort();
    processEventsUntil([&] { return facts.has_value(); });
    return facts ? facts->transport : ShareClient::ReplyFacts::Transport::delivered;
  };
  EXPECT_EQ(facts(true), ShareClient::ReplyFacts::Transport::cancelled);
  EXPECT_EQ(facts(false), ShareClient::ReplyFacts::Transport::failed);
}

TEST(ShareClientTest, TheInstallIdentifierIsMadeOnceAndKeptInMemoryWhenTheStoreRefuses) {
  auto memory = std::make_shared<MemorySecrets>();
  ShareClient first(std::nullopt, memory);
  const QString id = testing::installIDNow(first);
  EXPECT_EQ(id.size(), 36);
  EXPECT_EQ(id, id.toUpper());
  ShareClient second(std::nullopt, memory);
  EXPECT_EQ(testing::installIDNow(second), id);

  auto refusing = std::make_shared<testing::ScriptedSecrets>(testing::ScriptedSecrets::Mode::refusing);
  ShareClient a(std::nullopt, refusing);
  ShareClient b(std::nullopt, refusing);
  EXPECT_EQ(testing::installIDNow(a), testing::installIDNow(a));
  EXPECT_NE(testing::installIDNow(b), testing::installIDNow(a));
}

}  // namespace
}  // namespace pictavo
