#include "sharing/share_upload.h"

#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "sharing/share_test_support.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using testing::FakeRequest;
using testing::FakeResponse;
using testing::jsonResponse;

// A day from now, as the service answers.
const QDateTime expiry = QDateTime::currentDateTimeUtc().addDays(1).addMSecs(250);

QByteArray createdReply(const QByteArray& upload, const QByteArray& extra = {},
                        const QDateTime& expiresAt = expiry) {
  return R"({"id":"s1","token":"tok","url":"http://127.0.0.1/s/s1","expiresAt":")" +
         expiresAt.toString(Qt::ISODateWithMs).toUtf8() + R"(","upload":)" + upload + extra + "}";
}

struct UploadFixture : ::testing::Test {
  ManualMainTimers timers;
  std::filesystem::path file;
  QByteArray contents;

  void SetUp() override { MainTimers::setShared(&timers); }
  void TearDown() override { MainTimers::setShared(nullptr); }

  void makeFile(qint64 size) {
    file = AppPaths::caches() / "upload.bin";
    std::filesystem::create_directories(file.parent_path());
    contents.resize(size);
    for (qint64 i = 0; i < size; ++i) contents[i] = char((i * 7919) >> 3);
    QFile out(QString::fromStdString(file.string()));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(contents);
  }

};

struct Outcome {
  std::optional<std::expected<ShareUpload::Shared, ShareError>> result;
  std::vector<std::optional<double>> progress;
  std::vector<ShareUpload::Stall> stalls;
  std::vector<QUrl> links;
};

std::unique_ptr<ShareUpload> makeUpload(ShareClient& client, ShareUpload::File file, Outcome& outcome) {
  auto upload = std::make_unique<ShareUpload>(client, std::move(file), 1,
                                              [&outcome](auto result) { outcome.result = std::move(result); });
  upload->onProgress = [&outcome](std::optional<double> fraction) { outcome.progress.push_back(fraction); };
  upload->onStall = [&outcome](ShareUpload::Stall stall) { outcome.stalls.push_back(stall); };
  upload->onLink = [&outcome](const QUrl& url) { outcome.links.push_back(url); };
  return upload;
}

TEST_F(UploadFixture, PartsCarryTheFileInOrderAndTheServiceReceivesItsBytes) {
  makeFile(12'000'000);
  testing::FakeShareService service([](const FakeRequest& request) {
    if (request.path == "/api/v1/shares")
      return jsonResponse(201, createdReply(R"({"method":"multipart","partSize":5000000,"parts":3})"));
    if (request.path.contains("/parts/"))
      return jsonResponse(200, "{\"etag\":\"e" + request.path.split('/').last() + "\"}");
    return FakeResponse{200};
  });
  ShareClient client(service.url(), std::make_shared<MemorySecrets>());
  Outcome outcome;
  auto upload = makeUpload(client, {file, QStringLiteral("image/png"), 800, 600}, outcome);
  upload->start();
  ASSERT_TRUE(processEventsUntil([&] { return outcome.result.has_value(); }));
  ASSERT_TRUE(*outcome.result) << outcome.result->error().message().toStdString();
  EXPECT_EQ((*outcome.result)->id, "s1");
  EXPECT_EQ((*outcome.result)->byteCount, 12'000'000);
  EXPECT_EQ((*outcome.result)->expiresAt, expiry);
  EXPECT_EQ(service.lines(), (std::vector<QByteArray>{"POST /api/v1/shares", "PUT /api/v1/shares/s1/parts/1",
                                                      "PUT /api/v1/shares/s1/parts/2", "PUT /api/v1/shares/s1/parts/3",
                                                      "POST /api/v1/shares/s1/complete"}));
  const auto& requests = service.requests();
  const QVariantMap create = QJsonDocument::fromJson(requests[0].body).toVariant().toMap();
  EXPECT_EQ(create.keys(), (QStringList{"expiresIn", "height", "size", "type", "width"}));
  EXPECT_EQ(create.value("expiresIn").toLongLong(), 86'400);
  EXPECT_EQ(create.value("size").toLongLong(), 12'000'000);
  EXPECT_EQ(requests[0].headers.value("x-pictavo-install").size(), 36);
  QByteArray received;
  for (int part = 1; part <= 3; ++part) {
    EXPECT_EQ(requests[part].headers.value("authorization"), "Bearer tok");
    EXPECT_EQ(requests[part].headers.value("content-type"), "application/octet-stream");
    received += requests[part].body;
  }
  EXPECT_EQ(requests[3].body.size(), 2'000'000);
  EXPECT_EQ(QCryptographicHash::hash(received, QCryptographicHash::Sha256),
            QCryptographicHash::hash(contents, QCryptographicHash::Sha256));
  EXPECT_EQ(requests[4].body, R"({"parts":[{"etag":"e1","partNumber":1},{"etag":"e2","partNumber":2},)"
                              R"({"etag":"e3","partNumber":3}]})");
  // Only what the service has acknowledged counts: none while the first part goes, then each part's answer.
  std::vector<std::optional<double>> told;
  for (const auto& fraction : outcome.progress)
    if (told.empty() || told.back() != fraction) told.push_back(fraction);
  EXPECT_EQ(told, (std::vector<std::optional<double>>{std::nullopt, 5.0 / 12, 10.0 / 12, 0.99, 1.0}));
}

TEST_F(UploadFixture, PartPlansTheFileCannotFillAreRefusedAndTheShareDeleted) {
  for (const char* plan : {R"({"method":"multipart","partSize":5000000,"parts":0})",
                           R"({"method":"multipart","partSize":5000000,"parts":4})",
                           R"({"method":"multipart","partSize":5000000,"parts":2})",
                           R"({"method":"multipart","partSize":1000000000,"parts":1})"}) {
    makeFile(12'000'000);
    testing::FakeShareService service([plan](const FakeRequest& request) {
      if (request.path == "/api/v1/shares") return jsonResponse(201, createdReply(plan));
      return FakeResponse{204};
    });
    ShareClient client(service.url(), std::make_shared<MemorySecrets>());
    Outcome outcome;
    auto upload = makeUpload(client, {file, QStringLiteral("image/png")}, outcome);
    upload->start();
    ASSERT_TRUE(processEventsUntil([&] { return outcome.result && service.requests().size() == 2; })) << plan;
    EXPECT_EQ(*outcome.result, std::unexpected(ShareError::invalidResponse())) << plan;
    EXPECT_EQ(service.lines()[1], "DELETE /api/v1/shares/s1") << plan;
  }
}

TEST_F(UploadFixture, TheWholeFileIsRetriedOnServerTroubleAndAnEarlierArrivalCounts) {
  makeFile(900'000);
  int filePuts = 0;
  testing::FakeShareService service([&](const FakeRequest& request) {
    if (request.path == "/api/v1/shares") return jsonResponse(201, createdReply("{}", R"(,"pendingPage":true)"));
    if (request.path.endsWith("/file") && ++filePuts == 1) return FakeResponse{503};
    if (request.path.endsWith("/file")) return jsonResponse(409, R"({"error":"already_uploaded"})");
    return FakeResponse{204};
  });
  ShareClient client(service.url(), std::make_shared<MemorySecrets>());
  Outcome outcome;
  auto upload = makeUpload(client, {file, QStringLiteral("video/mp4"), {}, {}, {}, 2.5, QByteArray(100'000, 'p')},
                           outcome);
  upload->start();
  ASSERT_TRUE(processEventsUntil([&] { return outcome.stalls.size() == 1; }));
  timers.advance(std::chrono::milliseconds(1500));
  ASSERT_TRUE(processEventsUntil([&] { return outcome.result.has_value(); }));
  ASSERT_TRUE(*outcome.result) << outcome.result->error().message().toStdString();
  EXPECT_EQ(service.lines(), (std::vector<QByteArray>{"POST /api/v1/shares", "PUT /api/v1/shares/s1/poster",
                                                      "PUT /api/v1/shares/s1/file", "PUT /api/v1/shares/s1/file"}));
  EXPECT_EQ(service.requests()[2].headers.value("content-type"), "video/mp4");
  EXPECT_EQ(service.requests()[3].body, contents);
  EXPECT_EQ(outcome.links, (std::vector<QUrl>{QUrl("http://127.0.0.1/s/s1")}));
  EXPECT_EQ(outcome.stalls, (std::vector<ShareUpload::Stall>{ShareUpload::Stall::retrying}));
  const QVariantMap create = QJsonDocument::fromJson(service.requests()[0].body).toVariant().toMap();
  EXPECT_EQ(create.value("poster").toMap().value("size").toInt(), 100'000);
  EXPECT_EQ(create.value("size").toInt(), 900'000);
  EXPECT_EQ(create.value("duration").toDouble(), 2.5);
  // A file sent whole tells its arrival only by the answer: until then its bytes are on their way, uncounted.
  ASSERT_GE(outcome.progress.size(), 2u);
  EXPECT_EQ(outcome.progress.back(), 1.0);
  EXPECT_TRUE(std::all_of(outcome.progress.begin(), outcome.progress.end() - 1, [](auto f) { return !f; }));
}

TEST_F(UploadFixture, ThreeServerFailuresEndTheUploadWithTheLastRefusal) {
  makeFile(1000);
  testing::FakeShareService service([](const FakeRequest&) { return FakeResponse{503}; });
  ShareClient client(service.url(), std::make_shared<MemorySecrets>());
  Outcome outcome;
  auto upload = makeUpload(client, {file, QStringLiteral("image/png")}, outcome);
  upload->start();
  ASSERT_TRUE(processEventsUntil([&] { return outcome.stalls.size() == 1; }));
  timers.advance(std::chrono::milliseconds(1499));
  processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(service.requests().size(), 1u);
  timers.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(processEventsUntil([&] { return outcome.stalls.size() == 2; }));
  EXPECT_EQ(service.requests().size(), 2u);
  timers.advance(std::chrono::milliseconds(2999));
  processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(service.requests().size(), 2u);
  timers.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(processEventsUntil([&] { return outcome.result.has_value(); }));
  EXPECT_EQ(*outcome.result, std::unexpected(ShareError::refused(503, "http_503")));
  EXPECT_EQ(service.requests().size(), 3u);
}

TEST_F(UploadFixture, CancellingDuringARetryWaitDeletesTheShareAndSendsNothingMore) {
  makeFile(1000);
  testing::FakeShareService service([](const FakeRequest& request) {
    if (request.path == "/api/v1/shares") return jsonResponse(201, createdReply("{}"));
    if (request.method == "DELETE") return FakeResponse{204};
    return FakeResponse{503};
  });
  ShareClient client(service.url(), std::make_shared<MemorySecrets>());
  Outcome outcome;
  auto upload = makeUpload(client, {file, QStringLiteral("image/png")}, outcome);
  upload->start();
  ASSERT_TRUE(processEventsUntil([&] { return outcome.stalls.size() == 1; }));
  upload->cancel();
  ASSERT_TRUE(outcome.result);
  EXPECT_EQ(*outcome.result, std::unexpected(ShareError::cancelled()));
  upload->cancel();
  timers.advance(std::chrono::seconds(10));
  ASSERT_TRUE(processEventsUntil([&] { return service.requests().size() == 3; }));
  EXPECT_EQ(service.lines().back(), "DELETE /api/v1/shares/s1");
  EXPECT_EQ(service.requests().back().headers.value("authorization"), "Bearer tok");
  processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(service.requests().size(), 3u);
}

TEST_F(UploadFixture, AnUnreadableFileEndsBeforeAnyRequestAndIdsThatAreNotPlainAreRefused) {
  testing::FakeShareService service([](const FakeRequest&) {
    return jsonResponse(201, R"({"id":"..\/x","token":"t","url":"http://127.0.0.1/s","expiresAt":"2026-12-18T10:00:00Z","upload":{}})");
  });
  ShareClient client(service.url(), std::make_shared<MemorySecrets>());
  Outcome missing;
  auto none = makeUpload(client, {AppPaths::caches() / "missing.png", QStringLiteral("image/png")}, missing);
  none->start();
  ASSERT_TRUE(missing.result);
  EXPECT_EQ(*missing.result, std::unexpected(ShareError::fileUnavailable()));

  makeFile(10);
  Outcome bad;
  auto upload = makeUpload(client, {file, QStringLiteral("image/png")}, bad);
  upload->start();
  ASSERT_TRUE(processEventsUntil([&] { return bad.result.has_value(); }));
  EXPECT_EQ(*bad.result, std::unexpected(ShareError::invalidResponse()));
  processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(service.lines(), std::vector<QByteArray>{"POST /api/v1/shares"});
}

TEST_F(UploadFixture, ATokenIdOrAddressWithControlCharactersIsABadAnswerAndNeverSent) {
  struct Case {
    const char* name;
    QByteArray id, token, url;
  };
  const std::vector<Case> cases = {
      {"token ending a header line", "s1", R"(x\r\nX-Injected: yes)", "http://127.0.0.1/s/s1"},
      {"token with a tab", "s1", R"(x\ty)", "http://127.0.0.1/s/s1"},
      {"token with a delete", "s1", R"(x\u007fy)", "http://127.0.0.1/s/s1"},
      {"empty token", "s1", "", "http://127.0.0.1/s/s1"},
      {"id with a newline", R"(s1\n)", "tok", "http://127.0.0.1/s/s1"},
      {"address ending a line", "s1", "tok", R"(http://127.0.0.1/s/s1\r\nX-Injected: yes)"},
      {"address with a C1 control", "s1", "tok", R"(http://127.0.0.1/s/s1\u0085)"},
  };
  makeFile(10);
  for (const Case& c : cases) {
    testing::FakeShareService service([&c](const FakeRequest& request) {
      if (request.path != "/api/v1/shares") return FakeResponse{204};
      return jsonResponse(201, R"({"id":")" + c.id + R"(","token":")" + c.token + R"(","url":")" + c.url +
                                   R"(","expiresAt":")" + expiry.toString(Qt::ISODateWithMs).toUtf8() +
                                   R"(","upload":{}})");
    });
    ShareClient client(service.url(), std::make_shared<MemorySecrets>());
    Outcome outcome;
    auto upload = makeUpload(client, {file, QStringLiteral("image/png")}, outcome);
    upload->start();
    ASSERT_TRUE(processEventsUntil([&] { return outcome.result.has_value(); })) << c.name;
    EXPECT_EQ(*outcome.result, std::unexpected(ShareError::invalidResponse())) << c.name;
    processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
    // Nothing of the answer reaches a later request: the upload ends at the answer.
    EXPECT_EQ(service.lines(), std::vector<QByteArray>{"POST /api/v1/shares"}) << c.name;
    for (const FakeRequest& request : service.requests())
      EXPECT_FALSE(request.headers.contains("x-injected")) << c.name;
  }
}

// Short enough for a test: a part held by the service fails after a fraction of a second.
constexpr ShareClient::Configuration quickParts{.transferTimeout = std::chrono::milliseconds(300)};

TEST_F(UploadFixture, APartHeldPastTheTransferLimitIsRetriedTwiceThenOfflineAndTheShareDeleted) {
  makeFile(12'000'000);
  testing::FakeShareService service([](const FakeRequest& request) {
    if (request.path == "/api/v1/shares")
      return jsonResponse(201, createdReply(R"({"method":"multipart","partSize":5000000,"parts":3})"));
    if (request.path.endsWith("/parts/2")) return FakeResponse{.stall = true};
    if (request.path.contains("/parts/")) return jsonResponse(200, R"({"etag":"e"})");
    return FakeResponse{204};
  });
  service.keepBodies = false;
  ShareClient client(service.url(), std::make_shared<MemorySecrets>(), quickParts);
  Outcome outcome;
  auto upload = makeUpload(client, {file, QStringLiteral("video/mp4")}, outcome);
  upload->start();
  ASSERT_TRUE(processEventsUntil([&] { return outcome.stalls.size() == 1; }));
  timers.advance(std::chrono::milliseconds(1500));
  ASSERT_TRUE(processEventsUntil([&] { return outcome.stalls.size() == 2; }));
  timers.advance(std::chrono::milliseconds(3000));
  ASSERT_TRUE(processEventsUntil([&] { return outcome.result && service.lines().back().startsWith("DELETE"); }));
  EXPECT_EQ(*outcome.result, std::unexpected(ShareError::offline()));
  EXPECT_EQ(outcome.stalls, (std::vector<ShareUpload::Stall>{ShareUpload::Stall::retrying, ShareUpload::Stall::retrying}));
  EXPECT_EQ(std::ranges::count(service.lines(), QByteArray("PUT /api/v1/shares/s1/parts/2")), 3);
  EXPECT_EQ(service.lines().back(), "DELETE /api/v1/shares/s1");
}

// An upload of the fixture's file whose first try of some request fails: after the retry wait it is shared.
void expectSharedAfterOneRetry(ManualMainTimers& timers, const std::filesystem::path& file,
                               const testing::FakeShareService& service, ShareClient::Configuration configuration) {
  ShareClient client(service.url(), std::make_shared<MemorySecrets>(), configuration);
  Outcome outcome;
  auto upload = makeUpload(client, {file, QStringLiteral("image/png")}, outcome);
  upload->start();
  ASSERT_TRUE(processEventsUntil([&] { return outcome.stalls.size() == 1; }));
  EXPECT_FALSE(outcome.result);
  timers.advance(std::chrono::milliseconds(1500));
  ASSERT_TRUE(processEventsUntil([&] { return outcome.result.has_value(); }));
  ASSERT_TRUE(*outcome.result) << outcome.result->error().message().toStdString();
}

TEST_F(UploadFixture, ARequestHeldOnceAndThenAnsweredSucceeds) {
  makeFile(1000);
  int puts = 0;
  testing::FakeShareService service([&](const FakeRequest& request) {
    if (request.path == "/api/v1/shares") return jsonResponse(201, createdReply("{}"));
    if (request.path.endsWith("/file") && ++puts == 1) return FakeResponse{.stall = true};
    return FakeResponse{200};
  });
  expectSharedAfterOneRetry(timers, file, service, quickParts);
  EXPECT_EQ(puts, 2);
}

TEST_F(UploadFixture, AnAnswerThatDripsEndsTheUploadOnceTooSlowWithoutARetry) {
  struct Case {
    const char* dripping;  // the end of the path whose answer drips
    const char* upload;    // how the service asks for the file
    bool created;
  };
  const std::vector<Case> cases = {
      {"/api/v1/shares", "{}", false},
      {"/file", "{}", true},
      {"/parts/1", R"({"method":"multipart","partSize":1000,"parts":1})", true},
      {"/complete", R"({"method":"multipart","partSize":1000,"parts":1})", true},
  };
  makeFile(1000);
  for (const Case& c : cases) {
    testing::FakeShareService service([&c](const FakeRequest& request) {
      // Each byte comes well within the transfer limit: only the answer's own bound can end the wait.
      if (request.path.endsWith(c.dripping))
        return FakeResponse{.status = 200, .body = QByteArray(10'000, ' '), .dripMilliseconds = 20};
      if (request.path == "/api/v1/shares") return jsonResponse(201, createdReply(c.upload));
      if (request.path.contains("/parts/")) return jsonResponse(200, R"({"etag":"e"})");
      return FakeResponse{204};
    });
    ShareClient client(service.url(), std::make_shared<MemorySecrets>(),
                       {.transferTimeout = std::chrono::milliseconds(2000), .answerLimit = std::chrono::milliseconds(1000)});
    Outcome outcome;
    auto upload = makeUpload(client, {.url = file, .type = QStringLiteral("image/png"), .poster = QByteArray(500, 'j')},
                             outcome);
    upload->start();
    ASSERT_TRUE(processEventsUntil([&] {
      return outcome.result && (!c.created || service.lines().back().startsWith("DELETE"));
    })) << c.dripping;
    EXPECT_EQ(*outcome.result, std::unexpected(ShareError::slowAnswer())) << c.dripping;
    EXPECT_TRUE(outcome.stalls.empty()) << c.dripping;
    EXPECT_EQ(std::ranges::count_if(service.lines(), [&](const QByteArray& line) { return line.endsWith(c.dripping); }),
              1)
        << c.dripping;
    if (c.created) {
      EXPECT_EQ(service.lines().back(), "DELETE /api/v1/shares/s1") << c.dripping;
    }
  }
}

TEST_F(UploadFixture, AServiceThatStopsAnsweringIsSaidNotToAnswerAfterTheQuietLimit) {
  makeFile(1000);
  testing::FakeShareService service([](const FakeRequest& request) {
    if (request.path == "/api/v1/shares") return jsonResponse(201, createdReply("{}"));
    return FakeResponse{.stall = true};
  });
  Outcome outcome;
  ShareClient client(service.url(), std::make_shared<MemorySecrets>());
  auto upload = makeUpload(client, {file, QStringLiteral("image/png")}, outcome);
  upload->start();
  // The last bytes' progress restarts the quiet watch, and may reach the upload after the service has them all.
  ASSERT_TRUE(processEventsUntil([&] {
    return service.lines().size() == 2 && service.requests()[1].body.size() == 1000 && !outcome.progress.empty();
  }));
  processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
  const auto quiet = std::chrono::milliseconds(std::int64_t(ShareUpload::quietLimit * 1000));
  timers.advance(quiet - std::chrono::milliseconds(100));
  processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_TRUE(outcome.stalls.empty());
  timers.advance(std::chrono::milliseconds(100));
  ASSERT_TRUE(processEventsUntil([&] { return !outcome.stalls.empty(); }));
  EXPECT_EQ(outcome.stalls, std::vector<ShareUpload::Stall>{ShareUpload::Stall::notAnswering});
  EXPECT_FALSE(outcome.result);
  upload->cancel();
  timers.advance(quiet * 2);
  EXPECT_EQ(outcome.stalls.size(), 1u) << "a finished upload says nothing more";
}

TEST_F(UploadFixture, ACreatedShareThatHasAlreadyExpiredIsRefusedAndDeleted) {
  makeFile(1000);
  testing::FakeShareService service([](const FakeRequest& request) {
    if (request.path == "/api/v1/shares")
      return jsonResponse(201, createdReply("{}", {}, QDateTime::currentDateTimeUtc().addSecs(-60)));
    return FakeResponse{204};
  });
  ShareClient client(service.url(), std::make_shared<MemorySecrets>());
  Outcome outcome;
  auto upload = makeUpload(client, {file, QStringLiteral("image/png")}, outcome);
  upload->start();
  ASSERT_TRUE(processEventsUntil([&] { return outcome.result && service.requests().size() == 2; }));
  EXPECT_EQ(*outcome.result, std::unexpected(ShareError::invalidResponse()));
  EXPECT_EQ(service.lines(), (std::vector<QByteArray>{"POST /api/v1/shares", "DELETE /api/v1/shares/s1"}));
}

TEST_F(UploadFixture, APartReadStillQueuedWhenTheUploadIsCancelledAndDeletedTouchesNothingOfIt) {
  makeFile(12'000'000);
  testing::FakeShareService service([](const FakeRequest& request) {
    if (request.path == "/api/v1/shares")
      return jsonResponse(201, createdReply(R"({"method":"multipart","partSize":5000000,"parts":3})",
                                            R"(,"pendingPage":true)"));
    return FakeResponse{204};
  });
  ShareClient client(service.url(), std::make_shared<MemorySecrets>());
  // Every thread of the pool busy, so the part's read waits in its queue.
  QThreadPool& pool = *QThreadPool::globalInstance();
  std::mutex mutex;
  std::condition_variable released;
  bool open = false;
  std::atomic<int> busy = 0;
  for (int i = 0; i < pool.maxThreadCount(); ++i)
    pool.start([&] {
      ++busy;
      std::unique_lock lock(mutex);
      released.wait(lock, [&] { return open; });
    });
  ASSERT_TRUE(processEventsUntil([&] { return busy == pool.maxThreadCount(); }));
  Outcome outcome;
  auto upload = makeUpload(client, {file, QStringLiteral("video/mp4"), {}, {}, {}, {}, QByteArray(1000, 'p')}, outcome);
  upload->start();
  // The link comes just before the first part is read.
  ASSERT_TRUE(processEventsUntil([&] { return !outcome.links.empty(); }));
  upload->cancel();
  upload.reset();
  {
    std::lock_guard lock(mutex);
    open = true;
  }
  released.notify_all();
  pool.waitForDone();
  processEventsUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(*outcome.result, std::unexpected(ShareError::cancelled()));
}

}  // namespace
}  // namespace pictavo
