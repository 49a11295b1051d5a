#include "voice/soniox_stream.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace std::chrono_literals;

TEST(SonioxTranscript, FoldsRepliesIntoConfirmedTextAndAPreview) {
  struct Step {
    const char* reply;
    bool changed;
    const char* confirmed;
    const char* preview;
    bool endpointed;
  };
  const std::vector<Step> steps{
      {R"({"tokens":[{"text":"Hel","is_final":true},{"text":"lo"}]})", true, "Hel", "lo", false},
      {R"({"tokens":[{"text":"lo","is_final":true},{"text":" wor"}]})", true, "Hello", " wor", false},
      {R"({"tokens":[{"text":"<end>","is_final":true}]})", true, "Hello", "", true},
      {R"({"tokens":[{"text":"<end>"},{"text":""}]})", false, "Hello", "", true},
      {R"(["not an object"])", false, "Hello", "", true},
      {R"({"tokens":[{"text":" there"}],"total_audio_proc_ms":1500})", true, "Hello", " there", false},
      {R"({"finished":true})", false, "Hello there", "", false},  // the preview is promoted: same text
  };
  SonioxTranscript t;
  for (const Step& step : steps) {
    EXPECT_EQ(t.apply(step.reply), step.changed) << step.reply;
    EXPECT_EQ(t.confirmed, step.confirmed) << step.reply;
    EXPECT_EQ(t.preview, step.preview) << step.reply;
    EXPECT_EQ(t.endpointed, step.endpointed) << step.reply;
  }
  EXPECT_EQ(t.heard, 1.5);
  EXPECT_TRUE(t.finished);

  SonioxTranscript blank;
  blank.apply(R"({"tokens":[{"text":" ","is_final":true},{"text":"<end>","is_final":true}]})");
  EXPECT_FALSE(blank.endpointed) << "no end after white space only";
  SonioxTranscript error;
  error.apply(R"({"error_code":"429"})");
  EXPECT_EQ(error.errorCode, 429);
  EXPECT_EQ(error.errorMessage, QString());
}

// What a connection saw; it outlives the connection, which the stream releases when it closes.
struct Log {
  std::vector<QString> texts;
  std::vector<QByteArray> frames;
  bool resumed = false;
  bool cancelled = false;
};

struct FakeConnection : SonioxConnection {
  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::optional<int> status;
  std::optional<int> statusCode() const override { return status; }
  void resume() override { log->resumed = true; }
  void sendText(const QString& text) override { log->texts.push_back(text); }
  void sendBinary(const QByteArray& data) override { log->frames.push_back(data); }
  void cancel() override { log->cancelled = true; }
};

struct Streams : ::testing::Test {
  ManualMainTimers timers;
  std::vector<FakeConnection*> connections;  // only while their stream holds them
  std::vector<std::shared_ptr<Log>> logs;
  std::vector<SpeechStreamEvent> events;
  std::unique_ptr<SonioxStream> make() {
    auto stream = std::make_unique<SonioxStream>(
        VoiceKey{"secret", QUrl("wss://speech.test/x"), "stt-rt-v5", {}, 60, false},
        [this](const VoiceKey&) {
          auto c = std::make_unique<FakeConnection>();
          connections.push_back(c.get());
          logs.push_back(c->log);
          return c;
        },
        &timers);
    stream->setOnEvent([this](const SpeechStreamEvent& e) { events.push_back(e); });
    return stream;
  }
};

TEST_F(Streams, ConfigurationWaitsForAudioAndFinishingEndsTheAudio) {
  auto stream = make();
  stream->start("{config}");
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_TRUE(logs[0]->resumed);
  EXPECT_TRUE(logs[0]->texts.empty());
  stream->send({});
  EXPECT_TRUE(logs[0]->texts.empty()) << "empty audio begins nothing";
  const std::int16_t samples[] = {1, -2};
  stream->send(samples);
  stream->finish();
  EXPECT_EQ(logs[0]->texts, (std::vector<QString>{"{config}", R"({"type":"finalize"})", ""}));
  EXPECT_EQ(logs[0]->frames, (std::vector<QByteArray>{QByteArray("\x01\x00\xfe\xff", 4)}));
  connections[0]->onMessage(R"({"tokens":[{"text":"go","is_final":true},{"text":"<fin>","is_final":true}]})");
  EXPECT_EQ(events, (std::vector{SpeechStreamEvent::words("go"), SpeechStreamEvent::finished("go")}));
  EXPECT_TRUE(logs[0]->cancelled);
}

TEST_F(Streams, AnIdleConnectionIsDroppedAndMadeAgainForTheFirstAudio) {
  auto stream = make();
  stream->start("{config}");
  timers.advance(15000ms);
  EXPECT_TRUE(logs[0]->cancelled);
  EXPECT_FALSE(stream->hasConnection());
  EXPECT_TRUE(events.empty());
  const std::int16_t samples[] = {5};
  stream->send(samples);
  ASSERT_EQ(connections.size(), 2u);
  EXPECT_EQ(logs[1]->texts, std::vector<QString>{"{config}"});
  EXPECT_EQ(logs[1]->frames.size(), 1u);
}

TEST_F(Streams, RefusalsAndRejectedKeysEndTheStream) {
  auto first = make();
  first->start("{}");
  auto second = make();
  second->start("{}");
  EXPECT_TRUE(logs[0]->cancelled) << "only one unused connection is kept";
  const std::int16_t samples[] = {5};
  second->send(samples);
  const auto late = connections[1]->onMessage;  // a reply still on its way when the stream ends
  connections[1]->onMessage(R"({"error_code":401,"error_message":"bad key"})");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], SpeechStreamEvent::failed({SonioxFailure::Kind::keyRejected, std::nullopt}));
  late(R"({"tokens":[{"text":"late","is_final":true}]})");
  EXPECT_EQ(events.size(), 1u) << "nothing after the end";

  auto third = make();
  third->start("{}");
  third->send(samples);
  connections[2]->onMessage(R"({"error_message":"busy"})");
  EXPECT_EQ(events.back(), SpeechStreamEvent::failed({SonioxFailure::Kind::refused, std::nullopt}));
  auto fourth = make();
  fourth->start("{}");
  third.reset();
  fourth->send(samples);
  connections[3]->status = 401;
  connections[3]->onFailure();
  EXPECT_EQ(events.back(), SpeechStreamEvent::failed({SonioxFailure::Kind::keyRejected, std::nullopt}));
}

}  // namespace
}  // namespace pictavo
