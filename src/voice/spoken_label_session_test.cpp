#include "voice/spoken_label_session.h"

#include "sharing/share_test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace std::chrono_literals;
using Session = SpokenLabelSession;

struct FakeMicrophone : SpeechMicrophone {
  Chunk chunk;
  Failed failed;
  bool running = false;
  void start(Chunk c, Failed f) override {
    chunk = std::move(c);
    failed = std::move(f);
    running = true;
  }
  void stop() override { running = false; }
};

struct FakeStream : SpeechStream {
  std::optional<QByteArray> configuration;
  std::size_t samples = 0;
  std::vector<std::size_t> pieces;
  bool finished = false;
  bool cancelled = false;
  std::size_t* sentTotal = nullptr;  // outlives the stream
  void start(const QByteArray& c) override { configuration = c; }
  void send(std::span<const std::int16_t> s) override {
    samples += s.size();
    if (sentTotal) *sentTotal += s.size();
    pieces.push_back(s.size());
  }
  void finish() override { finished = true; }
  void cancel() override { cancelled = true; }
  void emit(const SpeechStreamEvent& e) { onEvent()(e); }
};

struct FakeLocal : LocalSpeechSource {
  bool ready = true;
  std::vector<FakeStream*> made;
  void prepare() override {}
  bool isReady() const override { return ready; }
  std::unique_ptr<SpeechStream> makeStream() override {
    if (!ready) return nullptr;
    auto s = std::make_unique<FakeStream>();
    made.push_back(s.get());
    return s;
  }
};

struct SpokenLabelSessionTest : ::testing::Test {
  ManualMainTimers timers;
  FakeLocal local;
  FakeMicrophone* microphone = nullptr;
  std::vector<FakeStream*> remote;
  std::size_t remoteSamples = 0;
  std::vector<std::function<void(ShareClient::ReplyFacts)>> requests;
  VoiceKeyClient keys{QUrl("https://relay.test"),
                      [this](const QUrl&, const QString&, std::function<void(ShareClient::ReplyFacts)> done) {
                        requests.push_back(std::move(done));
                      },
                      [](auto done) { done(QString()); }};
  std::vector<Session::Outcome> outcomes;

  SpokenLabelServices services(bool withLocal = true) {
    SpokenLabelServices s;
    s.makeMicrophone = [this] {
      auto m = std::make_unique<FakeMicrophone>();
      microphone = m.get();
      return m;
    };
    s.makeStream = [this](const VoiceKey&) {
      auto stream = std::make_unique<FakeStream>();
      stream->sentTotal = &remoteSamples;
      remote.push_back(stream.get());
      return stream;
    };
    s.keys = &keys;
    s.languages = [] { return QStringList{"en"}; };
    s.script = [](const QString& t) { return t; };
    s.local = withLocal ? &local : nullptr;
    s.timers = &timers;
    return s;
  }
  std::unique_ptr<Session> make(bool withLocal = true) {
    auto session = std::make_unique<Session>(QUuid::createUuid(), services(withLocal));
    session->onEnd = [this](const Session::Outcome& o) { outcomes.push_back(o); };
    return session;
  }
  void chunks(Session& s, double level, int count) {
    for (int i = 0; i < count && s.phase() != Session::Phase::ended; ++i) {
      microphone->chunk(std::vector<std::int16_t>(2000, 1), level, 0.125);
    }
  }
  void answerKey(const QByteArray& body, int status = 200) {
    ASSERT_FALSE(requests.empty());
    auto done = std::move(requests.front());
    requests.erase(requests.begin());
    done(testing::replyFacts(status, body));
    QDeadlineTimer deadline(5000);
    while (keys.isFetching() && !deadline.hasExpired()) QCoreApplication::processEvents();
  }
  static QByteArray goodKey() { return R"({"api_key":"k","websocket_url":"wss://s.test/x","expires_in":300})"; }
};

TEST_F(SpokenLabelSessionTest, SilenceGivesUpAndNoChunksEndAfterSixAndAHalfSeconds) {
  keys.pause(false, 600);
  auto silent = make();
  silent->start();
  chunks(*silent, 0.1, 100);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Session::Empty>(outcomes[0]));

  auto deaf = make();
  deaf->start();
  timers.advance(6400ms);
  EXPECT_EQ(outcomes.size(), 1u);
  timers.advance(100ms);
  EXPECT_EQ(outcomes.size(), 2u);
}

TEST_F(SpokenLabelSessionTest, OnTheDeviceSpeechThenSilenceIsTranscribed) {
  keys.pause(false, 600);  // as without a relay: straight to the device, no key asked for
  auto session = make();
  session->start();
  ASSERT_EQ(local.made.size(), 1u);
  EXPECT_TRUE(session->isLocal());
  chunks(*session, 0.8, 4);
  chunks(*session, 0.1, 10);
  EXPECT_EQ(session->phase(), Session::Phase::transcribing);
  EXPECT_EQ(local.made[0]->samples, 14u * 2000);
  EXPECT_EQ(*std::max_element(local.made[0]->pieces.begin(), local.made[0]->pieces.end()), 2000u);
  timers.advance(100ms);
  EXPECT_TRUE(local.made[0]->finished);
  local.made[0]->emit(SpeechStreamEvent::finished("  go forward ten meters "));
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(std::get<Session::Heard>(outcomes[0]).text, "go forward ten meters");
  EXPECT_TRUE(requests.empty());
}

TEST_F(SpokenLabelSessionTest, EmptyFinalTextKeepsDeviceWordsButNotRemoteOnes) {
  keys.pause(false, 600);
  auto device = make();
  device->start();
  chunks(*device, 0.8, 4);
  local.made[0]->emit(SpeechStreamEvent::words("label"));
  local.made[0]->emit(SpeechStreamEvent::finished(""));
  EXPECT_EQ(std::get<Session::Heard>(outcomes.back()).text, "label");

  VoiceKeyClient fresh{QUrl("https://relay.test"),
                       [this](const QUrl&, const QString&, std::function<void(ShareClient::ReplyFacts)> done) {
                         requests.push_back(std::move(done));
                       },
                       [](auto done) { done(QString()); }};
  auto s = services();
  s.keys = &fresh;
  Session remoteSession(QUuid::createUuid(), s);
  remoteSession.onEnd = [this](const Session::Outcome& o) { outcomes.push_back(o); };
  remoteSession.start();
  ASSERT_EQ(requests.size(), 1u);
  auto done = std::move(requests.front());
  requests.clear();
  done(testing::replyFacts(200, goodKey()));
  QDeadlineTimer deadline(5000);
  while (remote.empty() && !deadline.hasExpired()) QCoreApplication::processEvents();
  ASSERT_EQ(remote.size(), 1u);
  EXPECT_TRUE(remote[0]->configuration->contains("\"model\":\"stt-rt-v5\""));
  chunks(remoteSession, 0.8, 4);
  remote[0]->emit(SpeechStreamEvent::words("interim"));
  remote[0]->emit(SpeechStreamEvent::finished(""));
  EXPECT_EQ(std::get<SpokenLabelFailure>(outcomes.back()).kind, SpokenLabelFailure::Kind::notHeard);
}

TEST_F(SpokenLabelSessionTest, RemoteSilenceNeverReachesTheServiceAndTheKeyGoesBack) {
  auto session = make(false);
  session->start();
  answerKey(goodKey());
  ASSERT_EQ(remote.size(), 1u);
  chunks(*session, 0.1, 100);
  EXPECT_EQ(remoteSamples, 0u);
  EXPECT_TRUE(std::holds_alternative<Session::Empty>(outcomes.at(0)));
  EXPECT_TRUE(keys.kept()) << "the unused key is kept for the next shape";
}

TEST_F(SpokenLabelSessionTest, CancelWhileTheKeyIsOnItsWayHandsTheKeyBack) {
  auto session = make(false);
  session->start();
  session->end(Session::Cancelled{});
  session->end(Session::Empty{});
  answerKey(goodKey());
  EXPECT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Session::Cancelled>(outcomes[0]));
  EXPECT_TRUE(keys.kept());
  EXPECT_TRUE(remote.empty());
}

TEST_F(SpokenLabelSessionTest, RefusalsBecomeFailuresWithClampedPausesOrMoveToTheDevice) {
  auto alone = make(false);
  alone->start();
  answerKey(R"({"error":"rate_limited"})", 429);
  const auto failure = std::get<SpokenLabelFailure>(outcomes.at(0));
  EXPECT_EQ(failure, (SpokenLabelFailure{SpokenLabelFailure::Kind::rateLimited, 3600}));
  EXPECT_TRUE(failure.message().contains("60 min"));

  auto helped = make(true);
  helped->start();
  answerKey(R"({"error":"quota_exceeded","retryAfter":9000000000})", 429);
  EXPECT_TRUE(helped->isLocal());
  EXPECT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(keys.pausedUntil()->toSecsSinceEpoch() - QDateTime::currentSecsSinceEpoch() <= 86400, true);
  EXPECT_TRUE(keys.isPaused());
}

TEST(SpokenLabelFailure, MapsRetriesAndStreamFailures) {
  using K = SpokenLabelFailure::Kind;
  EXPECT_TRUE((SpokenLabelFailure{K::rateLimited, 61}).message().contains("2 min"));
  EXPECT_TRUE((SpokenLabelFailure{K::rateLimited, 0}).message().contains("1 min"));
  EXPECT_EQ(SpokenLabelFailure::fromKeyError({VoiceKeyError::Kind::refused, 503, "not_configured", std::nullopt}),
            (SpokenLabelFailure{K::unavailable, 1800}));
  EXPECT_EQ(SpokenLabelFailure::fromKeyError({VoiceKeyError::Kind::refused, 429, "rate_limited", -5}),
            (SpokenLabelFailure{K::rateLimited, 0}));
  const std::vector<std::pair<SonioxFailure, SpokenLabelFailure>> rows{
      {{SonioxFailure::Kind::connection, std::nullopt}, {K::offline, std::nullopt}},
      {{SonioxFailure::Kind::refused, std::nullopt}, {K::notHeard, std::nullopt}},
      {{SonioxFailure::Kind::refused, 403}, {K::unavailable, std::nullopt}},
      {{SonioxFailure::Kind::refused, 429}, {K::unavailable, 60}},
      {{SonioxFailure::Kind::refused, 502}, {K::unavailable, std::nullopt}},
      {{SonioxFailure::Kind::refused, 400}, {K::notHeard, std::nullopt}},
  };
  for (const auto& [stream, failure] : rows) EXPECT_EQ(SpokenLabelFailure::fromStreamFailure(stream), failure);
}

}  // namespace
}  // namespace pictavo
