#include "platform/wayland/portal_display_server.h"

#include "platform/testing/event_loop.h"
#include "platform/wayland/portal_bus.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>

namespace pictavo::wayland {
namespace {

using namespace std::chrono_literals;

bool run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  return process.waitForFinished(20'000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// With two outputs, each screen's picture is cut from the one desktop screenshot the portal gives, and equals
// what grim takes of that output alone. The grabs block the main thread: no portal answer may need it.
TEST(PortalDisplayServerWaylandTest, EachScreenIsCutAsGrimSeesIt) {
  const char* wallpaper = std::getenv("PICTAVO_TEST_WALLPAPER");
  ASSERT_NE(wallpaper, nullptr);
  ASSERT_TRUE(run(QStringLiteral("swaymsg"), {QStringLiteral("create_output")}));
  ASSERT_TRUE(run(QStringLiteral("swaymsg"), {QStringLiteral("output HEADLESS-2 resolution 640x480 position 1280 0 bg %1 fill")
                                                  .arg(QString::fromLocal8Bit(wallpaper))}));
  ASSERT_TRUE(processEventsUntil([] { return QGuiApplication::screens().size() == 2; }, 20s));

  PortalDisplayServer server(PortalBus::session());
  const std::vector<display::Monitor> monitors = server.monitors();
  ASSERT_EQ(monitors.size(), 2u);
  // XWayland's own names for its screens say nothing to a user; no monitor tells its maker here.
  EXPECT_EQ(monitors[0].name, QStringLiteral("Display 1"));
  EXPECT_EQ(monitors[1].name, QStringLiteral("Display 2"));
  EXPECT_NE(monitors[0].id, monitors[1].id);
  // grim is given each output's place in the layout, as it knows the outputs by the desktop's names.
  const auto grim = [](const display::Monitor& monitor) {
    const QString shot = QString::fromLocal8Bit(std::getenv("XDG_RUNTIME_DIR")) + QStringLiteral("/grim.png");
    const QRect& g = monitor.geometry;
    const QString region = QStringLiteral("%1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
    return run(QStringLiteral("grim"), {QStringLiteral("-g"), region, shot})
               ? QImage(shot).convertToFormat(QImage::Format_RGB32)
               : QImage();
  };
  // A new output restarts the wallpaper on every output; wait until the first shows it again.
  const QImage wallpaperImage = QImage(QString::fromLocal8Bit(wallpaper)).convertToFormat(QImage::Format_RGB32);
  ASSERT_TRUE(processEventsUntil([&] { return grim(monitors[0]) == wallpaperImage; }, 20s));

  for (const display::Monitor& monitor : monitors) {
    SCOPED_TRACE(monitor.name.toStdString());
    const QImage expected = grim(monitor);
    ASSERT_FALSE(expected.isNull());
    // Right after an output appears a busy compositor may refuse a screenshot or two: what is tested here is the cut.
    std::optional<QImage> picture;
    ASSERT_TRUE(processEventsUntil([&] { return (picture = server.grabScreen(monitor.geometry, {}, false)).has_value(); }, 20s));
    const QImage seen = picture->convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(seen.size(), expected.size());
    EXPECT_EQ(seen, expected);
  }
}

}  // namespace
}  // namespace pictavo::wayland
