#include "assistant/tools/mcp_toolbox_test_support.h"

#include "capture/store/capture_document.h"

namespace pictavo::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

class ScrollingTool : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    // 600 × 500 points at (100, 100) bottom-left on the 1440 × 900 display: top-left y 300.
    source.windowList = {{7, QStringLiteral("Browser"), 42, QStringLiteral("Docs"), QRectF(100, 100, 600, 500)},
                         {8, QStringLiteral("Mail"), 43, QStringLiteral("Inbox"), QRectF(1000, 600, 300, 200)}};
  }
  MCPToolboxActions actions() override {
    MCPToolboxActions table = ToolboxTest::actions();
    MCPScrollingSession& scrolling = table.scrollingSession;
    scrolling.isActive = [] { return false; };
    scrolling.isScrolling = [] { return false; };
    scrolling.start = [](std::uint32_t, const QImage&, const QRectF&) { return true; };
    scrolling.startAutoScroll = [] {};
    scrolling.finish = [] {};
    return table;
  }

  void start(const std::string& arguments = R"({"window_id":7,"include_image":false})") {
    send(R"({"client":"Tester","channel":"cli","tool":"scrolling_capture","arguments":)" + arguments + "}", false);
  }
  // The application's scrolling capture files its picture (or another kind of capture) in the history.
  QUuid file(CaptureKind kind, QSize pixels = QSize(120, 2400)) {
    const auto document = CaptureDocument::make(solidImage(pixels.width(), pixels.height(), Qt::blue),
                                                QSizeF(pixels) / 2, {},
                                                QStringLiteral("Long page"), kind, QStringLiteral("Browser"));
    EXPECT_TRUE(store.performSave(*document, store.nextTicket()));
    NotificationCenter::defaultCenter().post(CaptureStore::completedNotification, QVariant::fromValue(document->id));
    QCoreApplication::processEvents();
    return document->id;
  }
  MCPToolResult awaitAnswer() {
    EXPECT_TRUE(processEventsUntil([this] { return lastAnswer->has_value(); }));
    return lastAnswer->value_or(MCPToolResult::error("no answer"));
  }
};

TEST_F(ScrollingTool, RefusesBeforeScrollingWhenItCannot) {
  struct Row {
    const char* name;
    std::string arguments;
    bool eventAccess;
    QPointF pointer;
    QRectF mailFrame;
    std::string text;
    MCPErrorKind kind;
  };
  const Row rows[] = {
      {"no event posting", R"({"window_id":7})", false, {}, QRectF(1000, 600, 300, 200), MCPMessages::accessibilityNeeded,
       MCPErrorKind::permission},
      {"unknown window", R"({"window_id":99})", true, {}, QRectF(1000, 600, 300, 200),
       "No window with id 99 is on screen. Call list_windows for the current ids.", MCPErrorKind::failed},
      {"nothing under the pointer", "{}", true, QPointF(50, 50), QRectF(1000, 600, 300, 200),
       "There's no window under the pointer. Give window_id or app.", MCPErrorKind::failed},
      {"59.5 points high on screen", R"({"app":"mail"})", true, {}, QRectF(1000, 840.5, 300, 200),
       "Window 8 isn't visible enough on a display to scroll.", MCPErrorKind::failed},
      {"off every display", R"({"window_id":8})", true, {}, QRectF(3000, 600, 300, 200),
       "Window 8 isn't visible enough on a display to scroll.", MCPErrorKind::failed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    source.eventAccess = row.eventAccess;
    source.pointer = row.pointer;
    source.windowList[1].frame = row.mailFrame;
    source.grabs.clear();
    const auto answer = call("scrolling_capture", row.arguments);
    EXPECT_EQ(answer->joinedText(), row.text);
    EXPECT_EQ(answer->errorKind(), row.kind);
    EXPECT_TRUE(source.grabs.empty());
    EXPECT_FALSE(interactive.scrollDisplay.has_value());
  }
}

TEST_F(ScrollingTool, StartsWithTheVisiblePartOfTheWindowUnderThePointer) {
  // Exactly 60 × 60 points of the mail window are on the display: enough to scroll.
  source.windowList[1].frame = QRectF(1380, 840, 300, 200);
  source.pointer = QPointF(1400, 850);
  start(R"({"include_image":false})");
  EXPECT_EQ(source.grabs, std::vector<std::string>{"display 1"});  // never with the pointer in it
  ASSERT_EQ(interactive.scrollDisplay, 1u);
  EXPECT_EQ(interactive.scrollRegion, QRectF(1380, 840, 60, 60));
  // Top-left 0 points down, scale 2: the display's pixels (2760, 0) to (2880, 120).
  EXPECT_EQ(interactive.firstFrame, source.displayImages[1].copy(2760, 0, 120, 120));
  EXPECT_FALSE(lastAnswer->has_value());
}

TEST_F(ScrollingTool, AFailedGrabOrABusyCaptureEndsTheCall) {
  source.displayImages.clear();
  EXPECT_EQ(call("scrolling_capture", R"({"window_id":7})")->joinedText(), "The window couldn't be captured. Try again.");
  source.displayImages[1] = patternImage(2880, 1800);
  interactive.scrollRefuses = true;
  const auto busy = call("scrolling_capture", R"({"window_id":7})");
  EXPECT_EQ(busy->joinedText(), "Pictavo is busy with another capture. Try again when it's done.");
  EXPECT_EQ(busy->errorKind(), MCPErrorKind::failed);
  expectEachAnsweredOnce();
}

// When scrolling ends, how, and how long the tool then waits for the history item before it gives up.
TEST_F(ScrollingTool, WaitsForTheItemAccordingToHowScrollingEnded) {
  struct Row {
    const char* name;
    std::string arguments;
    std::optional<milliseconds> stopsAt;  // the capture stops scrolling by itself; none: it never does
    bool busyAfterStop;
    milliseconds endsAt;  // when the tool sees scrolling end
    int finishRequests;
    milliseconds wait;
  };
  const Row rows[] = {
      {"ended from its own controls", R"({"window_id":7})", milliseconds(2000), false, milliseconds(2000), 0, seconds(10)},
      {"stopped scrolling while busy", R"({"window_id":7})", milliseconds(2000), true, milliseconds(2000), 1, seconds(120)},
      {"not scrolling right after the start", R"({"window_id":7})", milliseconds(0), true, milliseconds(0), 1,
       seconds(120)},
      {"max_seconds passed while scrolling", R"({"window_id":7,"max_seconds":5})", std::nullopt, true,
       milliseconds(5000), 1, seconds(120)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    interactive = FakeInteractiveCapture();
    interactive.startsScrolling = row.stopsAt != milliseconds(0);
    start(row.arguments);
    if (row.endsAt > milliseconds(0)) {
      timers.advance(row.endsAt - milliseconds(100));
      EXPECT_EQ(interactive.finishRequests, 0);
      if (row.stopsAt) {
        interactive.autoScrolling = false;
        interactive.scrollingBusy = row.busyAfterStop;
      }
      timers.advance(milliseconds(200));
    }
    EXPECT_EQ(interactive.finishRequests, row.finishRequests);
    timers.advance(row.wait - milliseconds(300));
    EXPECT_FALSE(lastAnswer->has_value());
    timers.advance(milliseconds(400));
    ASSERT_TRUE(lastAnswer->has_value());
    EXPECT_EQ((*lastAnswer)->joinedText(), "The scrolling capture was cancelled.");
    EXPECT_EQ((*lastAnswer)->errorKind(), MCPErrorKind::cancelled);
  }
  expectEachAnsweredOnce();
}

TEST_F(ScrollingTool, AnswersWithTheScrollingItemAndIgnoresOtherCaptures) {
  start();
  timers.advance(milliseconds(1000));
  file(CaptureKind::area);  // a screenshot filed meanwhile is not the scrolling capture
  interactive.autoScrolling = false;
  timers.advance(milliseconds(100));
  EXPECT_EQ(interactive.finishRequests, 1);
  timers.advance(seconds(30));
  EXPECT_FALSE(lastAnswer->has_value());
  const QUuid id = file(CaptureKind::scrolling);
  interactive.scrollingBusy = false;
  timers.advance(milliseconds(100));
  const MCPToolResult answer = awaitAnswer();
  ASSERT_FALSE(answer.isError()) << answer.joinedText();
  const MCPValue fields = fieldsOf(answer);
  EXPECT_EQ(fields["capture_id"], id.toString(QUuid::WithoutBraces).toUpper().toStdString());
  EXPECT_EQ(fields["kind"], "scrolling");
  EXPECT_EQ(fields["app"], "Browser");
  EXPECT_EQ(fields["window_id"], 7);
  EXPECT_FALSE(fields.contains("note"));
  expectEachAnsweredOnce();
}

// Answered before the history has read the page's text: the answer reads it itself.
class ScrollingToolWithText : public ScrollingTool {
 protected:
  MCPToolboxActions actions() override {
    MCPToolboxActions table = ScrollingTool::actions();
    table.recognize = [](const QImage&, const RecognitionLanguages&) -> Recognized<CaptureRecognitionResult> {
      CaptureRecognitionResult result;
      result.blocks.push_back({QStringLiteral("Chapter one"), QRectF(0, 0.5, 1, 0.1), {QStringLiteral("Chapter one")}});
      return result;
    };
    return table;
  }
};

TEST_F(ScrollingToolWithText, TheAnswerCarriesThePagesTextBeforeTheHistoryHasIt) {
  start();
  file(CaptureKind::scrolling);
  interactive.scrollingBusy = interactive.autoScrolling = false;
  timers.advance(milliseconds(100));
  const MCPToolResult answer = awaitAnswer();
  ASSERT_FALSE(answer.isError()) << answer.joinedText();
  EXPECT_EQ(fieldsOf(answer)["recognized_text"], "Chapter one");
  expectEachAnsweredOnce();
}

// A page already at its end gives back its first frame alone: the answer says nothing scrolled.
TEST_F(ScrollingTool, ACaptureNoTallerThanItsFirstFrameSaysNothingScrolled) {
  start();
  file(CaptureKind::scrolling, QSize(1200, 400));
  interactive.scrollingBusy = interactive.autoScrolling = false;
  timers.advance(milliseconds(100));
  const MCPToolResult answer = awaitAnswer();
  ASSERT_FALSE(answer.isError()) << answer.joinedText();
  EXPECT_EQ(fieldsOf(answer)["note"], "The window didn't scroll (already at its end, or nothing there scrolls), so the "
                                      "capture is what it showed.");
}

// Scrolling stopped at a frame that could not be joined: the answer says so in the panel's words, also when only
// the first frame was filed (the window did scroll; what it scrolled to could not be matched).
TEST_F(ScrollingTool, AJoinThatCouldNotBeMadeIsNoted) {
  const std::string warning = "Frame 3 couldn't be matched reliably. Scroll less between frames, or enter the overlap.";
  for (const QSize filed : {QSize(1200, 1900), QSize(1200, 400)}) {
    SCOPED_TRACE(filed.height());
    start();
    timers.advance(milliseconds(500));
    // The problem stops automatic scrolling; the capture is still open until the tool finishes it.
    interactive.problem = warning;
    interactive.autoScrolling = false;
    timers.advance(milliseconds(100));
    EXPECT_EQ(interactive.finishRequests, 1);
    interactive.problem.clear();
    file(CaptureKind::scrolling, filed);
    interactive.scrollingBusy = false;
    timers.advance(milliseconds(100));
    const MCPToolResult answer = awaitAnswer();
    ASSERT_FALSE(answer.isError()) << answer.joinedText();
    EXPECT_EQ(fieldsOf(answer)["note"],
              "Scrolling stopped early: " + warning + " The capture holds what was stitched so far.");
    interactive.finishRequests = 0;
  }
  expectEachAnsweredOnce();
}

TEST_F(ScrollingTool, AnItemFiledAtOnceIsTakenWithoutWaitingAndLostEventAccessIsNoted) {
  start();
  const QUuid id = file(CaptureKind::scrolling);
  interactive.scrollingBusy = interactive.autoScrolling = false;
  source.eventAccess = false;
  timers.advance(milliseconds(100));
  const MCPToolResult answer = awaitAnswer();
  ASSERT_FALSE(answer.isError()) << answer.joinedText();
  EXPECT_EQ(interactive.finishRequests, 0);
  const MCPValue fields = fieldsOf(answer);
  EXPECT_EQ(fields["capture_id"], id.toString(QUuid::WithoutBraces).toUpper().toStdString());
  EXPECT_EQ(fields["note"],
            "Scrolling stopped early: Pictavo could no longer send scroll events. The capture holds what was scrolled "
            "so far.");
  expectEachAnsweredOnce();
}

using ScrollingUnavailable = ToolboxTest;

TEST_F(ScrollingUnavailable, SaysSoUntilTheBuildHasAScrollingCapture) {
  const auto answer = call("scrolling_capture", R"({"window_id":7})");
  EXPECT_EQ(answer->joinedText(), "scrolling_capture isn't available in this build yet.");
  EXPECT_EQ(answer->errorKind(), MCPErrorKind::failed);
  EXPECT_TRUE(source.grabs.empty());
}

}  // namespace
}  // namespace pictavo::testing
