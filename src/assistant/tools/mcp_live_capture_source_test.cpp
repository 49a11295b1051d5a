#include "assistant/tools/mcp_live_capture_source.h"

#include "capture/engine/capture_platform.h"
#include "capture/engine/shareable_content_cache.h"
#include "platform/testing/event_loop.h"
#include "platform/display/fake_display_server.h"
#include "platform/wayland/fake_portal.h"
#include "platform/wayland/portal_bus.h"
#include "platform/wayland/portal_display_server.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace pictavo {
namespace {

display::FakeDisplayServer::Window liveWindow(std::uint32_t id, std::optional<std::int32_t> pid, QRect rect,
                                          std::optional<double> opacity = std::nullopt, bool active = false) {
  display::TopLevelWindow info;
  info.id = id;
  info.frame = id + 1000;
  info.pid = pid;
  info.className = QStringLiteral("App%1").arg(id);
  info.title = QStringLiteral("Window %1").arg(id);
  info.geometry = rect;
  info.frameGeometry = rect;
  info.viewable = true;
  info.opacity = opacity;
  info.active = active;
  return {info, Qt::red};
}

class LiveCaptureSource : public ::testing::Test {
 protected:
  void SetUp() override {
    server->setMonitors({{71, QStringLiteral("Built-in"), QRect(0, 0, 1440, 900), true},
                         {72, QStringLiteral("Side"), QRect(1440, 0, 800, 600), false}});
    server->setWindows({liveWindow(1, ::getpid(), QRect(0, 0, 300, 300)),
                        liveWindow(2, 500, QRect(0, 0, 300, 300), 0.01),
                        liveWindow(3, 500, QRect(0, 0, 23, 300)),
                        liveWindow(4, std::nullopt, QRect(0, 0, 300, 300)),
                        liveWindow(5, 500, QRect(0, 0, 400, 300), std::nullopt, true),
                        liveWindow(6, 501, QRect(10, 10, 300, 300), 0.05)});
    CapturePlatform::install(server);
    ShareableContentCache::invalidate();
  }
  void TearDown() override { CapturePlatform::queue().sync([] {}); }

  std::shared_ptr<display::FakeDisplayServer> server = std::make_shared<display::FakeDisplayServer>(QSize(2240, 900));
  MCPLiveCaptureSource source;
};

TEST_F(LiveCaptureSource, ListsOtherApplicationsVisibleWindowsInBottomLeftPoints) {
  const std::vector<MCPWindow> windows = source.windows();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0], (MCPWindow{5, QStringLiteral("App5"), 500, QStringLiteral("Window 5"), QRectF(0, 600, 400, 300)}));
  EXPECT_EQ(windows[1].id, 6u);
  EXPECT_EQ(MCPLiveCaptureSource::frontmostApp(), QStringLiteral("App5"));
}

// With one of Pictavo's own windows active (its History), a recording's application is the frontmost other one.
TEST_F(LiveCaptureSource, PictavosOwnActiveWindowIsNotTheFrontmostApplication) {
  server->setWindows({liveWindow(1, ::getpid(), QRect(0, 0, 300, 300), std::nullopt, true),
                      liveWindow(5, 500, QRect(0, 0, 400, 300)), liveWindow(6, 501, QRect(10, 10, 300, 300))});
  ShareableContentCache::invalidate();
  EXPECT_EQ(MCPLiveCaptureSource::frontmostApp(), QStringLiteral("App5"));
}

TEST_F(LiveCaptureSource, OnlyThePrimaryDisplayIsMain) {
  const std::vector<MCPDisplay> displays = source.displays();
  ASSERT_EQ(displays.size(), 2u);
  EXPECT_EQ(displays[0].id, 71u);
  EXPECT_TRUE(displays[0].isMain);
  EXPECT_FALSE(displays[1].isMain);
}

TEST_F(LiveCaptureSource, AGoneDisplayAndAFailedGrabSayWhatToCallNext) {
  std::optional<std::expected<QImage, MCPFailure>> result;
  source.captureDisplay({99, QStringLiteral("Gone"), QRectF(0, 0, 10, 10), 1, false}, false,
                        [&](std::expected<QImage, MCPFailure> r) { result = r; });
  ASSERT_TRUE(result);
  EXPECT_EQ(result->error().message, "Display 99 is no longer connected. Call list_displays.");

  result.reset();
  source.captureDisplay(source.displays()[1], false, [&](std::expected<QImage, MCPFailure> r) { result = r; });
  ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }));
  ASSERT_TRUE(*result) << result->error().message;
  EXPECT_EQ((*result)->size(), QSize(800, 600));

  server->failGrabs(1);
  std::optional<std::expected<MCPCaptureSource::WindowImage, MCPFailure>> window;
  source.captureWindow(source.windows()[0], false, false,
                       [&](std::expected<MCPCaptureSource::WindowImage, MCPFailure> r) { window = r; });
  ASSERT_TRUE(processEventsUntil([&] { return window.has_value(); }));
  ASSERT_FALSE(*window);
  EXPECT_EQ(window->error().message, MCPCaptureMessages::windowNotCaptured(5));
}

// A Wayland desktop whose portal says no: the capture is answered as a missing permission, not as a failure
// to try again.
TEST(LiveCaptureSourceOnTheDesktopPortal, ARefusedScreenshotIsThePermissionAnswer) {
  wayland::testing::PrivateBus bus;
  ASSERT_TRUE(bus.started());
  ASSERT_TRUE(bus.servePortal());
  bus.portal().on(QStringLiteral("org.freedesktop.portal.Screenshot.Screenshot"),
                  [](const QDBusMessage& call, const QDBusConnection& connection) {
                    wayland::testing::FakePortal::answer(call, connection, 1, {});
                    return true;
                  });
  wayland::PortalBus portalBus(bus.client());
  CapturePlatform::install(std::make_shared<wayland::PortalDisplayServer>(portalBus));
  ShareableContentCache::invalidate();
  MCPLiveCaptureSource source;
  ASSERT_FALSE(source.displays().empty());
  std::optional<std::expected<QImage, MCPFailure>> result;
  source.captureDisplay(source.displays().front(), false, [&](std::expected<QImage, MCPFailure> r) { result = r; });
  ASSERT_TRUE(processEventsUntil([&] { return result.has_value(); }));
  ASSERT_FALSE(*result);
  EXPECT_EQ(result->error(), (MCPFailure{MCPMessages::noScreenRecordingPermission, MCPErrorKind::permission}));
  CapturePlatform::queue().sync([] {});
  // The portal's connection goes with this test; nothing may grab through it later.
  CapturePlatform::install(std::make_shared<display::FakeDisplayServer>(QSize(1, 1)));
}

}  // namespace
}  // namespace pictavo
