#include "capture/engine/capture_platform.h"
#include "capture/engine/recording/portal_recording_source.h"
#include "capture/engine/recording/recording_test_support.h"
#include "platform/testing/event_loop.h"
#include "platform/wayland/testing/pipewire_test_support.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QImage>
#include <QObject>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using wayland::ScreenCastPortal;

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";

// One answer of the portal's Request object.
class PortalAnswer : public QObject {
  Q_OBJECT
 public:
  std::optional<uint> response;
  QVariantMap results;

 public Q_SLOTS:
  void answered(uint code, const QVariantMap& values) {
    response = code;
    results = values;
  }
};

// The screen cast asked of the session's portal step by step, as the desktop's own client does, listening for
// each answer before the call that brings it.
class HandDrivenScreenCast {
 public:
  HandDrivenScreenCast() : bus_(QDBusConnection::sessionBus()) {}

  std::optional<ScreenCastPortal::Session> start(std::string* error) {
    const auto fail = [this, error](std::string why) -> std::optional<ScreenCastPortal::Session> {
      *error = std::move(why) + " " + failure_.toStdString();
      return std::nullopt;
    };
    QVariantMap created;
    if (!call("CreateSession", {}, {{"session_handle_token", token()}}, &created)) return fail("CreateSession");
    session_ = created.value("session_handle").toString();
    if (session_.isEmpty()) return fail("no session handle");

    QDBusInterface cast(kService, kPath, kScreenCast, bus_);
    QVariantMap select{{"types", uint(ScreenCastPortal::SourceType::monitor)}, {"multiple", false}};
    if (cast.property("AvailableCursorModes").toUInt() & 2u) select.insert("cursor_mode", uint(2));
    if (!call("SelectSources", {QVariant::fromValue(QDBusObjectPath(session_))}, select, nullptr)) {
      return fail("SelectSources");
    }
    QVariantMap started;
    if (!call("Start", {QVariant::fromValue(QDBusObjectPath(session_)), QString()}, {}, &started)) return fail("Start");

    ScreenCastPortal::Session session;
    const QDBusArgument streams = started.value("streams").value<QDBusArgument>();
    streams.beginArray();
    while (!streams.atEnd()) {
      uint node = 0;
      QVariantMap properties;
      streams.beginStructure();
      streams >> node >> properties;
      streams.endStructure();
      session.streams.push_back({node, std::nullopt, std::nullopt, std::nullopt});
    }
    streams.endArray();
    if (session.streams.empty()) return fail("no streams");

    QDBusReply<QDBusUnixFileDescriptor> remote =
        cast.call("OpenPipeWireRemote", QVariant::fromValue(QDBusObjectPath(session_)), QVariantMap());
    if (!remote.isValid()) return fail("OpenPipeWireRemote: " + remote.error().message().toStdString());
    session.pipeWireFd = ::dup(remote.value().fileDescriptor());
    return session;
  }

  void close() {
    if (session_.isEmpty()) return;
    bus_.call(QDBusMessage::createMethodCall(kService, session_, "org.freedesktop.portal.Session", "Close"));
    session_.clear();
  }

 private:
  static QString token() { return "pictavo" + QUuid::createUuid().toString(QUuid::Id128); }

  // Calls a ScreenCast method whose answer comes on a Request object, waits for that answer and says whether
  // it granted.
  bool call(const QString& method, QVariantList arguments, QVariantMap options, QVariantMap* results) {
    const QString handleToken = token();
    QString sender = bus_.baseService().mid(1).replace('.', '_');
    const QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, handleToken);
    PortalAnswer answer;
    bus_.connect(kService, handle, "org.freedesktop.portal.Request", "Response", &answer,
                 SLOT(answered(uint, QVariantMap)));
    options.insert("handle_token", handleToken);
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kScreenCast, method);
    message.setArguments(arguments << options);
    const QDBusMessage reply = bus_.call(message);
    const bool answered = reply.type() == QDBusMessage::ReplyMessage &&
                          processEventsUntil([&] { return answer.response.has_value(); }, std::chrono::seconds(20));
    bus_.disconnect(kService, handle, "org.freedesktop.portal.Request", "Response", &answer,
                    SLOT(answered(uint, QVariantMap)));
    if (!answered || *answer.response != 0) {
      failure_ = QStringLiteral("%1: %2 %3").arg(method, reply.errorMessage(),
                                               answer.response ? QString::number(*answer.response) : "no answer");
      return false;
    }
    if (results) *results = answer.results;
    return true;
  }

  QDBusConnection bus_;
  QString session_;

 public:
  QString failure_;
};

// Hands the source the session the test asked for by hand.
class GrantedScreenCast : public ScreenCastPortal {
 public:
  explicit GrantedScreenCast(Session session) : session_(std::move(session)) {}
  void start(const Request&, Started started) override {
    started(std::exchange(session_, Session{}));
  }
  void close() override {}
  void setOnClosed(std::function<void()>) override {}

 private:
  Session session_;
};

std::string portalLog() {
  std::ifstream in(std::string(std::getenv("XDG_RUNTIME_DIR")) + "/portal.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Records five seconds of the middle of the desktop from `session` and checks the movie with ffprobe and by
// its picture: the wallpaper's four quadrants meet in the middle of the area.
void recordFiveSeconds(ScreenCastPortal::Session session) {
  display::DisplayServer* server = CapturePlatform::displayServer();
  ASSERT_NE(server, nullptr);
  ASSERT_FALSE(server->monitors().empty());
  auto source = std::make_shared<PortalRecordingSource>(std::make_shared<GrantedScreenCast>(std::move(session)));
  std::optional<ScreenRecorder::Outcome> outcome;
  auto engine = recording_test::makeLiveRecorder(source, outcome);
  const QRect area(320, 180, 640, 360);
  const auto started = recording_test::startLive(*engine, *server, area, recording_test::plainLiveOptions(),
                                                 QStringLiteral("Wayland"));
  ASSERT_EQ(started, std::nullopt) << started->message().toStdString();
  recording_test::runEventsFor(5000);
  engine->stop();
  ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }, std::chrono::seconds(60)));
  ASSERT_TRUE(outcome->has_value()) << outcome->error().message().toStdString();

  const fs::path movie = (*outcome)->fileURL;
  const auto info = recording_test::probe(movie);
  ASSERT_FALSE(info.is_discarded());
  EXPECT_EQ(info["streams"][0]["codec_name"], "h264");
  EXPECT_EQ(info["streams"][0]["width"], area.width());
  EXPECT_EQ(info["streams"][0]["height"], area.height());
  const double duration = recording_test::number(info["format"]["duration"]);
  EXPECT_GT(duration, 4.5);
  EXPECT_LT(duration, 6.0);

  const QString still = QString::fromStdString((movie.parent_path() / "still.png").string());
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-ss", "2.5", "-i",
                                          QString::fromStdString(movie.string()), "-frames:v", "1", still});
  ASSERT_TRUE(ffmpeg.waitForFinished(60000));
  const QImage frame(still);
  ASSERT_EQ(frame.size(), area.size());
  struct Probe {
    QPoint at;
    QColor colour;
  };
  for (const Probe& p : {Probe{{160, 90}, QColor(200, 40, 40)}, Probe{{480, 90}, QColor(40, 160, 60)},
                         Probe{{160, 270}, QColor(40, 70, 200)}, Probe{{480, 270}, QColor(230, 200, 40)}}) {
    const QColor seen = frame.pixelColor(p.at);
    EXPECT_NEAR(seen.red(), p.colour.red(), 16) << p.at.x() << "," << p.at.y();
    EXPECT_NEAR(seen.green(), p.colour.green(), 16) << p.at.x() << "," << p.at.y();
    EXPECT_NEAR(seen.blue(), p.colour.blue(), 16) << p.at.x() << "," << p.at.y();
  }
  fs::remove_all(movie.parent_path());
}

// The whole road: the desktop's own screen cast, granted by the portal without a chooser.
TEST(PortalRecordingSourceWaylandTest, AFiveSecondRecordingOfTheDesktopsScreenCastPassesFfprobe) {
  HandDrivenScreenCast portal;
  std::string error;
  auto session = portal.start(&error);
  // The wlroots portal backend casts only from compositors that offer frames as DMA-BUF as well, which
  // takes a render node: a desktop rendered in software cannot cast at all.
  if (!session && !fs::exists("/dev/dri")) {
    GTEST_SKIP() << "the portal's wlroots backend cannot cast a desktop rendered without a GPU (" << error << ")";
  }
  ASSERT_TRUE(session) << error << "\n" << portalLog();
  recordFiveSeconds(std::move(*session));
  portal.close();
}

// The desktop's pixels (as grim sees them) published on the session's PipeWire, where the portal's backend
// would publish them, and read from there as from a granted cast.
TEST(PortalRecordingSourceWaylandTest, AFiveSecondRecordingOfTheDesktopsPixelsOnItsPipeWirePassesFfprobe) {
  const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string shot = runtime + "/desktop.png";
  ASSERT_EQ(std::system(("grim -o HEADLESS-1 " + shot).c_str()), 0);
  const QImage desktop(QString::fromStdString(shot));
  ASSERT_FALSE(desktop.isNull());

  std::string error;
  auto producer = wayland::testing::PipeWireTestProducer::start(
      wayland::testing::connectToPipeWire(runtime + "/pipewire-0"), desktop.size(), 30, &error);
  ASSERT_TRUE(producer) << error;
  producer->setPicture(desktop);
  const auto node = producer->nodeId();
  ASSERT_TRUE(node);
  const int remote = wayland::testing::connectToPipeWire(runtime + "/pipewire-0");
  ASSERT_GE(remote, 0);
  recordFiveSeconds({remote, {{*node, QPoint(0, 0), desktop.size(), ScreenCastPortal::SourceType::monitor}}});
}

}  // namespace
}  // namespace pictavo

#include "portal_recording_source_wayland_test.moc"
