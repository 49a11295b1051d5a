#include "assistant/tools/mcp_live_interactive_capture.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pictavo
