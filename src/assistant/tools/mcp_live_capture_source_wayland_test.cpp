// The tools in a Wayland session, where this process's Qt speaks X11 through XWayland as the application does.
#include "assistant/tools/mcp_live_capture_source.h"
#include "assistant/tools/mcp_toolbox_test_support.h"

namespace pictavo::testing {
namespace {

// XWayland offers XTEST, but the events it posts reach only XWayland's own clients: a scrolling capture says
// it needs an X11 session instead of failing later on a window it cannot scroll.
TEST(LiveCaptureSourceInAWaylandSession, ScrollingCaptureAnswersThatItNeedsAnX11Session) {
  MCPLiveCaptureSource live;
  EXPECT_FALSE(live.canPostEvents());

  ManualMainTimers timers;
  MainTimers::setShared(&timers);
  AppSettings::shared().setAllowMCP(true);
  CaptureStore store{std::filesystem::path(QDir::tempPath().toStdString()) / "Captures"};
  FakeInteractiveCapture interactive;
  MCPToolboxActions actions;
  actions.scrollingSession.isActive = [] { return false; };
  actions.scrollingSession.isScrolling = [] { return false; };
  actions.scrollingSession.start = [](std::uint32_t, const QImage&, const QRectF&) { return true; };
  actions.scrollingSession.startAutoScroll = [] {};
  actions.scrollingSession.finish = [] {};
  MCPToolbox toolbox(AppSettings::shared(), store, live, nullptr, &interactive, actions);
  std::optional<MCPToolResult> answer;
  toolbox.handle(R"({"client":"Tester","channel":"cli","tool":"scrolling_capture","arguments":{"window_id":7}})",
                 [&](const MCPToolResult& result) { answer = result; });
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, MCPToolResult::error(MCPMessages::accessibilityNeeded, MCPErrorKind::permission));
  EXPECT_EQ(interactive.scrollDisplay, std::nullopt);
  MainTimers::setShared(nullptr);
}

// Wayland lists no windows: `pictavo windows` says so instead of "No windows found."
TEST(LiveCaptureSourceInAWaylandSession, ListingWindowsAnswersThatItNeedsAnX11Session) {
  MCPLiveCaptureSource live;
  EXPECT_FALSE(live.canListWindows());
  ManualMainTimers timers;
  MainTimers::setShared(&timers);
  AppSettings::shared().setAllowMCP(true);
  CaptureStore store{std::filesystem::path(QDir::tempPath().toStdString()) / "Captures"};
  MCPToolbox toolbox(AppSettings::shared(), store, live, nullptr, nullptr, MCPToolboxActions{});
  auto answer = std::make_shared<std::optional<MCPToolResult>>();
  auto answered = std::make_shared<std::atomic<bool>>(false);
  toolbox.handle(R"({"client":"Tester","channel":"cli","tool":"list_windows","arguments":{}})",
                 [answer, answered](const MCPToolResult& result) {
                   *answer = result;
                   *answered = true;
                 });
  ASSERT_TRUE(processEventsUntil([&] { return answered->load(); }));
  EXPECT_EQ(**answer, MCPToolResult::error(MCPMessages::windowListNeeded, MCPErrorKind::failed));
  MainTimers::setShared(nullptr);
}

}  // namespace
}  // namespace pictavo::testing
