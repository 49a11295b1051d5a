#include "assistant/tools/mcp_live_interactive_capture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pictavo {
namespace {

struct SessionState {
  bool capturing = false, countdown = false, overlay = false, recording = false;
  int pending = 0;
  std::vector<std::string> calls;

  MCPScreenshotSession session() {
    MCPScreenshotSession s;
    s.isCapturing = [this] { return capturing; };
    s.hasCountdown = [this] { return countdown; };
    s.isOverlayOpen = [this] { return overlay; };
    s.startArea = [this](bool copy, double delay) { calls.push_back(std::string("start ") + (copy ? "copy " : "") + std::to_string(int(delay))); };
    s.cancelCountdown = [this] { calls.push_back("cancel countdown"); };
    s.cancelOverlay = [this] { calls.push_back("cancel overlay"); };
    s.recordingBusy = [this] { return recording; };
    return s;
  }
};

TEST(LiveInteractiveCapture, StartsOnlyWhenNothingElseRuns) {
  struct Row {
    bool capturing, countdown, recording;
    bool starts;
  };
  const Row rows[] = {{false, false, false, true}, {true, false, false, false}, {false, true, false, false},
                      {false, false, true, false}};
  for (const Row& row : rows) {
    SessionState state;
    state.capturing = row.capturing;
    state.countdown = row.countdown;
    state.recording = row.recording;
    MCPLiveInteractiveCapture live(state.session(), [&] { return state.pending; });
    EXPECT_EQ(live.beginAreaCapture(true, 3), row.starts);
    EXPECT_EQ(state.calls, row.starts ? std::vector<std::string>{"start copy 3"} : std::vector<std::string>{});
  }
}

TEST(LiveInteractiveCapture, StaysBusyUntilTheCaptureIsSavedAndCancelsOnlyWhatIsOpen) {
  SessionState state;
  MCPLiveInteractiveCapture live(state.session(), [&] { return state.pending; });
  EXPECT_FALSE(live.isAreaCaptureBusy());
  state.pending = 1;
  EXPECT_TRUE(live.isAreaCaptureBusy());
  live.cancelAreaCapture();
  EXPECT_EQ(state.calls, std::vector<std::string>{"cancel countdown"});
  state.overlay = true;
  live.cancelAreaCapture();
  EXPECT_EQ(state.calls.back(), "cancel overlay");
}

struct ScrollingState {
  bool active = false, scrolling = false;
  std::vector<std::uint32_t> screens{2};  // the screens that exist
  std::vector<std::string> calls;

  MCPScrollingSession session() {
    MCPScrollingSession s;
    s.isActive = [this] { return active; };
    s.isScrolling = [this] { return scrolling; };
    s.start = [this](std::uint32_t screen, const QImage& frame, const QRectF& region) {
      if (std::find(screens.begin(), screens.end(), screen) == screens.end()) return false;
      calls.push_back("start " + std::to_string(screen) + " " + std::to_string(frame.width()) + " at " +
                      std::to_string(int(region.x())) + "," + std::to_string(int(region.y())) + " " +
                      std::to_string(int(region.width())) + "x" + std::to_string(int(region.height())));
      active = true;
      return true;
    };
    s.startAutoScroll = [this] {
      calls.push_back("auto");
      scrolling = true;
    };
    s.finish = [this] { calls.push_back("finish"); };
    return s;
  }
};

TEST(LiveInteractiveCapture, ScrollingStartsOnItsScreenInThatScreensOwnPoints) {
  SessionState session;
  ScrollingState scrolling;
  MCPLiveInteractiveCapture live(session.session(), [&] { return session.pending; }, scrolling.session());
  const MCPDisplay second{2, QStringLiteral("Side"), QRectF(1440, -200, 1920, 1080), 1, false};
  EXPECT_TRUE(live.beginScrollingCapture(second, QImage(300, 400, QImage::Format_RGB32), QRectF(1500, 100, 300, 400)));
  EXPECT_EQ(scrolling.calls, (std::vector<std::string>{"start 2 300 at 60,300 300x400", "auto"}));
  EXPECT_TRUE(live.isScrollingCaptureBusy());
  EXPECT_TRUE(live.isAutoScrolling());
  // While it runs, neither another scrolling capture nor an area selection starts.
  EXPECT_FALSE(live.beginScrollingCapture(second, QImage(1, 1, QImage::Format_RGB32), QRectF(1500, 100, 10, 10)));
  EXPECT_FALSE(live.beginAreaCapture(false, 0));
  EXPECT_TRUE(live.isAreaCaptureBusy());
  live.finishScrollingCapture();
  EXPECT_EQ(scrolling.calls.back(), "finish");
}

TEST(LiveInteractiveCapture, ScrollingIsRefusedWithoutItsScreenOrDuringAnAreaSelection) {
  const MCPDisplay gone{9, QStringLiteral("Gone"), QRectF(0, 0, 800, 600), 1, false};
  const MCPDisplay present{2, QStringLiteral("Side"), QRectF(0, 0, 800, 600), 1, false};
  const QImage frame(10, 10, QImage::Format_RGB32);
  {
    SessionState session;
    ScrollingState scrolling;
    MCPLiveInteractiveCapture live(session.session(), [&] { return session.pending; }, scrolling.session());
    EXPECT_FALSE(live.beginScrollingCapture(gone, frame, QRectF(0, 0, 10, 10)));
    EXPECT_TRUE(scrolling.calls.empty());
    session.capturing = true;
    EXPECT_FALSE(live.beginScrollingCapture(present, frame, QRectF(0, 0, 10, 10)));
    EXPECT_TRUE(scrolling.calls.empty());
  }
  {
    // A build without the scrolling capture starts none and is busy only while a capture is being saved.
    SessionState session;
    MCPLiveInteractiveCapture live(session.session(), [&] { return session.pending; });
    EXPECT_FALSE(live.beginScrollingCapture(present, frame, QRectF(0, 0, 10, 10)));
    EXPECT_FALSE(live.isAutoScrolling());
    EXPECT_FALSE(live.isScrollingCaptureBusy());
    session.pending = 1;
    EXPECT_TRUE(live.isScrollingCaptureBusy());
    live.finishScrollingCapture();
  }
}

}  // namespace
}  // namespace pictavo
