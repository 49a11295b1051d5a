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

TEST_F(SpokenLabelSessionTest, ARejectedKeyIsReplacedOnceWithTheWholeRecordingReplayed) {
  auto session = make(false);
  session->start();
  answerKey(goodKey());
  chunks(*session, 0.8, 4);
  ASSERT_EQ(remote.at(0)->samples, 4u * 2000);
  remote[0]->emit(SpeechStreamEvent::failed({SonioxFailure::Kind::keyRejected, std::nullopt}));
  EXPECT_FALSE(keys.kept()) << "a rejected key is never offered again";
  chunks(*session, 0.8, 2);  // spoken while the new key is on its way
  answerKey(goodKey());
  ASSERT_EQ(remote.size(), 2u);
  EXPECT_EQ(remote[1]->samples, 6u * 2000) << "the new stream hears the label from its start";
  remote[1]->emit(SpeechStreamEvent::finished("go forward"));
  EXPECT_EQ(outcomes.at(0), Session::Outcome(Session::Heard{"go forward"}));

  auto twice = make(false);
  twice->start();  // with the key the last label kept
  chunks(*twice, 0.8, 4);
  remote[2]->emit(SpeechStreamEvent::failed({SonioxFailure::Kind::keyRejected, std::nullopt}));
  answerKey(goodKey());
  ASSERT_EQ(remote.size(), 4u);
  remote[3]->emit(SpeechStreamEvent::failed({SonioxFailure::Kind::keyRejected, std::nullopt}));
  EXPECT_TRUE(requests.empty()) << "only one new key per label";
  EXPECT_EQ(outcomes.at(1), Session::Outcome(SpokenLabelFailure{SpokenLabelFailure::Kind::unavailable, std::nullopt}));
}

TEST_F(SpokenLabelSessionTest, ASilentServiceIsRerunOnTheDevice2_6SecondsAfterStop) {
  auto session = make(true);
  session->start();
  answerKey(goodKey());
  chunks(*session, 0.8, 4);
  session->stop();
  ASSERT_EQ(session->phase(), Session::Phase::transcribing);
  timers.advance(100ms);
  EXPECT_TRUE(remote.at(0)->finished);
  timers.advance(2499ms);
  EXPECT_TRUE(local.made.empty());
  timers.advance(1ms);
  ASSERT_EQ(local.made.size(), 1u);
  EXPECT_TRUE(session->isLocal());
  EXPECT_EQ(local.made[0]->samples, 4u * 2000) << "the whole recording is replayed";
  EXPECT_TRUE(local.made[0]->finished) << "the audio has ended already";
  local.made[0]->emit(SpeechStreamEvent::finished("turn left here"));
  EXPECT_EQ(outcomes.at(0), Session::Outcome(Session::Heard{"turn left here"}));

  // Words from the service in time: the device is left alone.
  auto answered = make(true);
  answered->start();  // with the key the last label kept
  chunks(*answered, 0.8, 4);
  answered->stop();
  timers.advance(1000ms);
  remote[1]->emit(SpeechStreamEvent::words("stop"));
  timers.advance(2000ms);
  EXPECT_EQ(local.made.size(), 1u);
  EXPECT_FALSE(answered->isLocal());
}

// Speech of 0.5 s (four chunks), then the recogniser's end of utterance and quiet chunks: an end counts when it
// was heard at most 0.1 s before the speech ended, and ends the listening once 1 s is quiet.
TEST_F(SpokenLabelSessionTest, AnEndOfUtteranceEndsTheListeningAfterASecondOfQuiet) {
  struct Case {
    const char* name;
    int quietBefore;  // chunks of 0.125 s between the speech and the end
    double heard;     // seconds of audio the recogniser had processed
    bool speakAgain;  // one more speech chunk after the end
    const char* words;
    int quietAfter;
    std::optional<Session::Outcome> outcome;  // none: still listening
  };
  const std::vector<Case> cases{
      {"ends after 1 s of quiet", 0, 0.45, false, "turn left", 7, std::nullopt},
      {"the eighth quiet chunk makes 1 s", 0, 0.45, false, "turn left", 8, Session::Heard{"turn left"}},
      {"no words: nothing to label", 0, 0.45, false, "", 8, Session::Empty{}},
      {"1 s quiet already: at once", 8, 0.5, false, "turn left", 0, Session::Heard{"turn left"}},
      {"the end of earlier speech is ignored", 0, 0.35, false, "turn left", 8, std::nullopt},
      {"speech after the end voids it", 0, 0.45, true, "turn left", 8, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    outcomes.clear();
    keys.pause(false, 600);
    auto session = make();
    session->start();
    chunks(*session, 0.8, 4);
    if (*c.words) local.made.back()->emit(SpeechStreamEvent::words(c.words));
    chunks(*session, 0.1, c.quietBefore);
    local.made.back()->emit(SpeechStreamEvent::endpoint(c.words, c.heard));
    if (c.speakAgain) chunks(*session, 0.8, 1);
    chunks(*session, 0.1, c.quietAfter);
    if (c.outcome) {
      EXPECT_EQ(outcomes, std::vector{*c.outcome});
    } else {
      EXPECT_TRUE(outcomes.empty());
      EXPECT_EQ(session->phase(), Session::Phase::listening);
    }
  }
}

TEST_F(SpokenLabelSessionTest, WhileTranscribingAnEndOfUtteranceGivesTheWordsOrNotHeard) {
  keys.pause(false, 600);
  auto session = make();
  session->start();
  chunks(*session, 0.8, 4);
  session->stop();
  local.made[0]->emit(SpeechStreamEvent::endpoint("", 0.5));
  EXPECT_EQ(outcomes.at(0), Session::Outcome(SpokenLabelFailure{SpokenLabelFailure::Kind::notHeard, std::nullopt}));
}

// Every stop that a silent or stalled recogniser depends on, on the fake clock.
TEST_F(SpokenLabelSessionTest, QuietLastResortAndHardStopsComeOnTime) {
  keys.pause(false, 600);
  const auto notHeard = Session::Outcome(SpokenLabelFailure{SpokenLabelFailure::Kind::notHeard, std::nullopt});

  // 6 s after the audio ended without new words.
  auto quiet = make();
  quiet->start();
  chunks(*quiet, 0.8, 4);
  quiet->stop();
  timers.advance(6099ms);
  EXPECT_TRUE(outcomes.empty());
  timers.advance(1ms);
  EXPECT_EQ(outcomes, std::vector{notHeard});

  // New words start the 6 s again; with none after them the words are the label.
  outcomes.clear();
  auto renewed = make();
  renewed->start();
  chunks(*renewed, 0.8, 4);
  renewed->stop();
  timers.advance(3000ms);
  local.made.back()->emit(SpeechStreamEvent::words("stop"));
  timers.advance(5999ms);
  EXPECT_TRUE(outcomes.empty());
  timers.advance(1ms);
  EXPECT_EQ(outcomes, std::vector{Session::Outcome(Session::Heard{"stop"})});

  // Words that keep changing hold the quiet timer off, but not past 20.1 s after stop().
  outcomes.clear();
  auto chatty = make();
  chatty->start();
  chunks(*chatty, 0.8, 4);
  chatty->stop();
  for (int i = 1; i <= 4; ++i) {
    timers.advance(5000ms);
    local.made.back()->emit(SpeechStreamEvent::words(QStringLiteral("go forward %1").arg(i)));
  }
  timers.advance(99ms);
  EXPECT_TRUE(outcomes.empty());
  timers.advance(1ms);
  EXPECT_EQ(outcomes, std::vector{Session::Outcome(Session::Heard{"go forward 4"})});

  // Chunks that stall after speech: the listening stops 31 s after start() and is transcribed.
  outcomes.clear();
  auto stalled = make();
  stalled->start();
  chunks(*stalled, 0.8, 4);
  timers.advance(30999ms);
  EXPECT_EQ(stalled->phase(), Session::Phase::listening);
  timers.advance(1ms);
  EXPECT_EQ(stalled->phase(), Session::Phase::transcribing);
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
