#include "capture/engine/capture_platform.h"
#include "capture/engine/recording/portal_recording_source.h"
#include "capture/engine/recording/recording_test_support.h"
#include "platform/defaults/user_defaults.h"
#include "platform/testing/event_loop.h"
#include "platform/wayland/portal_bus.h"
#include "platform/wayland/portal_screen_cast.h"
#include "platform/wayland/testing/pipewire_test_support.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace pictavo {
namespace {

namespace fs = std::filesystem;
using wayland::ScreenCastPortal;

// Hands the source a session the test made.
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

// Records five seconds of the middle of the desktop through `portal` and checks the movie with ffprobe and by
// its picture: the wallpaper's four quadrants meet in the middle of the area.
void recordFiveSeconds(std::shared_ptr<ScreenCastPortal> portal) {
  display::DisplayServer* server = CapturePlatform::displayServer();
  ASSERT_NE(server, nullptr);
  ASSERT_FALSE(server->monitors().empty());
  auto source = std::make_shared<PortalRecordingSource>(std::move(portal));
  std::optional<ScreenRecorder::Outcome> outcome;
  auto engine = recording_test::makeLiveRecorder(source, outcome);
  const QRect area(320, 180, 640, 360);
  const auto started = recording_test::startLive(*engine, *server, area, recording_test::plainLiveOptions(),
                                                 QStringLiteral("Wayland"));
  // The wlroots portal backend casts only from compositors that offer frames as DMA-BUF as well, which
  // takes a render node: a desktop rendered in software refuses every cast.
  if (started && !fs::exists("/dev/dri")) {
    GTEST_SKIP() << "the portal's wlroots backend cannot cast a desktop rendered without a GPU: "
                 << started->message().toStdString();
  }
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
  recordFiveSeconds(
      std::make_shared<wayland::PortalScreenCast>(wayland::PortalBus::session(), UserDefaults::standard()));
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
  const ScreenCastPortal::Stream stream{*node, QPoint(0, 0), desktop.size(), ScreenCastPortal::SourceType::monitor};
  recordFiveSeconds(std::make_shared<GrantedScreenCast>(ScreenCastPortal::Session{remote, {stream}}));
}

}  // namespace
}  // namespace pictavo
