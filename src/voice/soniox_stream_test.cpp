#include "voice/soniox_stream.h"

#include "platform/testing/source_path.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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
  // Codes outside int's range are no code at all.
  for (const char* reply : {R"({"error_code":1e300})", R"({"error_code":-3e9})", R"({"error_code":401.5})"}) {
    SonioxTranscript outside;
    outside.apply(reply);
    EXPECT_EQ(outside.errorCode, std::nullopt) << reply;
  }
}

// What a connection saw; it outlives the connection, which the stream releases when it closes.
struct StreamLog {
  std::vector<QString> texts;
  std::vector<QByteArray> frames;
  bool resumed = false;
  bool cancelled = false;
};

struct FakeConnection : SonioxConnection {
  std::shared_ptr<StreamLog> log = std::make_shared<StreamLog>();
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
  std::vector<std::shared_ptr<StreamLog>> logs;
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

// Node's `ws` server (pinned in ws_check/package-lock.json), over TLS with a throwaway certificate that only this
// test trusts, sees what the service is promised: the key in the header, the configuration, the audio as binary
// frames, {"type":"finalize"}, an empty text frame and, once the words are final, close code 1000. The set-up
// (scripts/install-node-peers) installs the pinned server; the test fetches nothing.
TEST(SonioxStreamSocket, ARealServerSeesTheConfigurationAudioEndAndANormalClose) {
  const QString work = QString::fromStdString((testsupport::sourceFolder(__FILE__) / "ws_check").string());
  const auto contents = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? std::optional(file.readAll()) : std::nullopt;
  };
  if (contents(work + QStringLiteral("/node_modules/.installed-lock.json")) != contents(work + QStringLiteral("/package-lock.json")))
    GTEST_SKIP() << "the pinned WebSocket server is not installed in " << work.toStdString()
                 << ": scripts/install-node-peers installs it with npm, which needs the package registry";

  QTemporaryDir keys;
  const QString key = keys.filePath(QStringLiteral("key.pem")), certificate = keys.filePath(QStringLiteral("cert.pem"));
  QProcess openssl;
  openssl.start(QStringLiteral("openssl"), {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                            "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key,
                                            "-out", certificate});
  ASSERT_TRUE(openssl.waitForFinished(60'000) && openssl.exitCode() == 0) << openssl.readAllStandardError().toStdString();

  QProcess node;
  node.setWorkingDirectory(work);
  node.start(QStringLiteral("node"), {QStringLiteral("server.mjs"), key, certificate});
  QStringList lines;
  const auto readUntil = [&](const std::function<bool()>& done) {
    QDeadlineTimer deadline(30'000);
    while (!done() && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      node.waitForReadyRead(10);
      while (node.canReadLine()) lines << QString::fromUtf8(node.readLine()).trimmed();
    }
    return done();
  };
  ASSERT_TRUE(readUntil([&] { return !lines.isEmpty(); })) << node.readAllStandardError().toStdString();
  const QString port = lines.takeFirst().section(u' ', 1);

  QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
  trust.setCaCertificates(QSslCertificate::fromPath(certificate));
  const VoiceKey voiceKey{"secret", QUrl(QStringLiteral("wss://127.0.0.1:%1/transcribe").arg(port)), "stt-rt-v5", {}, 60, false};
  SonioxStream stream(voiceKey, [&](const VoiceKey& k) { return SonioxStream::webSocket(k, &trust); });
  std::vector<SpeechStreamEvent> events;
  stream.setOnEvent([&](const SpeechStreamEvent& e) { events.push_back(e); });
  stream.start(R"({"model":"stt-rt-v5"})");
  // Two and a half seconds of audio, a second at a time as the session sends it.
  const std::vector<std::int16_t> second(speechSampleRate, 7), half(speechSampleRate / 2, 7);
  stream.send(second);
  stream.send(second);
  stream.send(half);
  stream.finish();
  const auto closed = [&] { return !lines.isEmpty() && lines.back().contains(QStringLiteral("\"close\"")); };
  ASSERT_TRUE(readUntil(closed)) << lines.join(u'\n').toStdString() << node.readAllStandardError().toStdString();
  node.kill();
  node.waitForFinished(5000);

  std::vector<nlohmann::json> seen;
  for (const QString& line : lines) seen.push_back(nlohmann::json::parse(line.toStdString(), nullptr, false));
  ASSERT_EQ(seen.size(), 8u) << lines.join(u'\n').toStdString();
  EXPECT_EQ(seen[0].value("authorization", ""), "Bearer secret");
  EXPECT_EQ(seen[1].value("text", ""), R"({"model":"stt-rt-v5"})");
  for (std::size_t i = 2; i <= 4; ++i) EXPECT_LE(seen[i].value("bytes", 0), 32'000) << i;
  EXPECT_EQ(seen[2].value("bytes", 0) + seen[3].value("bytes", 0) + seen[4].value("bytes", 0), 80'000);
  EXPECT_EQ(seen[5].value("text", ""), R"({"type":"finalize"})");
  EXPECT_EQ(seen[6].value("kind", ""), "text");
  EXPECT_EQ(seen[6].value("text", "?"), "");
  EXPECT_EQ(seen[7].value("code", 0), 1000);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), SpeechStreamEvent::finished("go forward"));
}

}  // namespace
}  // namespace pictavo
