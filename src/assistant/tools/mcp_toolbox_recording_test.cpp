#include "assistant/tools/mcp_toolbox_test_support.h"

namespace pictavo::testing {
namespace {

using Phase = MCPRecordingState::Phase;
using namespace std::chrono_literals;

// A recording session that goes where the test sends it; start moves it to `afterStart`.
class FakeRecorder final : public MCPRecorder {
 public:
  Phase phase = Phase::idle;
  Phase afterStart = Phase::recording;
  bool refuses = false;
  std::vector<std::string> calls;
  std::optional<RecordingTarget> started;
  std::optional<RecordingOptions> options;

  MCPRecordingState state() const override { return {phase, 0}; }
  double elapsed() const override { return 4.25; }
  const RecordingTarget* target() const override { return started ? &*started : nullptr; }
  bool start(const RecordingTarget& target, const RecordingOptions& chosen) override {
    calls.push_back("start");
    if (refuses) return false;
    started = target;
    options = chosen;
    phase = afterStart;
    return true;
  }
  void stop() override {
    calls.push_back("stop");
    phase = Phase::idle;
  }
  void cancel() override {
    calls.push_back("cancel");
    phase = Phase::idle;
  }
};

class RecordingToolsTest : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    toolbox = std::make_unique<MCPToolbox>(AppSettings::shared(), store, source, &recorder, &interactive, actions());
  }
  MCPToolboxActions actions() override {
    MCPToolboxActions table = ToolboxTest::actions();
    table.recordingOptions = [] {
      RecordingOptions mine;
      mine.microphoneID = QStringLiteral("usb-mic");
      mine.showsClicks = false;
      mine.countdown = 3;
      return mine;
    };
    table.defaultMicrophone = [] { return std::optional<QString>(QStringLiteral("default-mic")); };
    return table;
  }
  // Lets the polls of a waiting tool run, as the main loop's timers would.
  void pass(std::chrono::milliseconds time) {
    for (auto step = 0ms; step < time; step += 100ms) {
      timers.advance(100ms);
      QCoreApplication::processEvents();
    }
  }
  std::string text(const std::optional<MCPToolResult>& result) { return result ? result->joinedText() : "(none)"; }

  FakeRecorder recorder;
  std::optional<MCPToolResult> stopAnswer;
};

TEST_F(RecordingToolsTest, StartRecordsWithTheUsersOptionsAsTheCallChangesThem) {
  const auto answer = call("start_screen_recording", R"({"target":"screen","format":"gif","microphone":false,"clicks":true})");
  ASSERT_TRUE(answer && !answer->isError()) << text(answer);
  ASSERT_TRUE(recorder.started && recorder.options);
  EXPECT_EQ(recorder.started->displayID, 1u);
  EXPECT_EQ(recorder.started->rect, QRectF(0, 0, 1440, 900));
  EXPECT_EQ(recorder.options->format, RecordingFormat::gif);
  EXPECT_FALSE(recorder.options->microphoneID);
  EXPECT_TRUE(recorder.options->showsClicks);
  EXPECT_EQ(recorder.options->countdown, 3);
  const MCPValue fields = fieldsOf(*answer);
  EXPECT_EQ(fields["recording"], true);
  EXPECT_EQ(fields["format"], "gif");
  EXPECT_EQ(fields["microphone"], false);
  EXPECT_EQ(fields["clicks"], true);
  EXPECT_EQ(fields["frame"], MCPValue({{"x", 0.0}, {"y", 0.0}, {"width", 1440.0}, {"height", 900.0}}));
  EXPECT_EQ(fieldsOf(*call("get_recording_status"))["started_by"], "assistant or command line");
}

TEST_F(RecordingToolsTest, AMicrophoneAskedForWithoutAChoiceIsTheDefaultInput) {
  toolbox = std::make_unique<MCPToolbox>(AppSettings::shared(), store, source, &recorder, &interactive, [this] {
    MCPToolboxActions table = actions();
    table.recordingOptions = [] { return RecordingOptions{}; };
    return table;
  }());
  ASSERT_FALSE(call("start_screen_recording", R"({"target":"screen","microphone":true})")->isError());
  EXPECT_EQ(recorder.options->microphoneID, QStringLiteral("default-mic"));
}

TEST_F(RecordingToolsTest, TheUsersRecordingIsLeftAlone) {
  recorder.phase = Phase::recording;
  const std::pair<const char*, const char*> rows[] = {
      {"start_screen_recording", "The user is recording the screen right now; Pictavo can record one thing at a time."},
      {"stop_screen_recording", "The recording on screen was started by the user, so Pictavo leaves stopping it to them."},
  };
  for (const auto& [tool, message] : rows) {
    const auto answer = call(tool, std::string(tool) == "start_screen_recording" ? R"({"target":"screen"})" : "{}");
    ASSERT_TRUE(answer && answer->isError()) << tool;
    EXPECT_EQ(answer->joinedText(), message);
  }
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(fieldsOf(*call("get_recording_status"))["started_by"], "user");
  recorder.phase = Phase::idle;
  EXPECT_EQ(text(call("stop_screen_recording")), "Nothing is being recorded. Call start_screen_recording first.");
}

TEST_F(RecordingToolsTest, APromptThatOutlastsTheWaitIsCancelledByStop) {
  recorder.afterStart = Phase::countdown;
  send(R"({"client":"Tester","channel":"cli","tool":"start_screen_recording","arguments":{"target":"screen"}})", false);
  // Wait: the options' countdown (3 s) and 20 s more.
  pass(24s);
  ASSERT_TRUE(lastAnswer->has_value());
  EXPECT_EQ(text(*lastAnswer), "The recording hasn't started yet: Pictavo is waiting for the user to answer a prompt. "
                               "Call stop_screen_recording to cancel it.");
  const auto stopped = call("stop_screen_recording");
  ASSERT_TRUE(stopped && !stopped->isError()) << text(stopped);
  EXPECT_EQ(stopped->joinedText(), "The recording was cancelled before it started.");
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"start", "cancel"}));
  expectEachAnsweredOnce();
}

TEST_F(RecordingToolsTest, TheTimeLimitStopsTheRecordingAndAStopWithoutAFiledMovieSaysSo) {
  ASSERT_FALSE(call("start_screen_recording", R"({"target":"screen","max_duration_seconds":5})")->isError());
  pass(4s);
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"start"});
  pass(2s);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"start", "stop"}));
  toolbox->handle(R"({"client":"Tester","channel":"cli","tool":"stop_screen_recording","arguments":{}})",
                  [this](const MCPToolResult& result) { stopAnswer = result; });
  pass(3s);
  ASSERT_TRUE(stopAnswer);
  EXPECT_EQ(stopAnswer->joinedText(),
            "The recording ended but its file didn't reach Pictavo's history. Pictavo showed the user what happened.");
  EXPECT_EQ(text(call("stop_screen_recording")), "Nothing is being recorded. Call start_screen_recording first.");
}

TEST_F(RecordingToolsTest, ARefusedStartKeepsNoSession) {
  recorder.refuses = true;
  EXPECT_EQ(text(call("start_screen_recording", R"({"target":"screen"})")),
            "Pictavo is busy with another capture. Try again in a moment.");
  recorder.phase = Phase::recording;
  EXPECT_EQ(fieldsOf(*call("get_recording_status"))["started_by"], "user");
}

}  // namespace
}  // namespace pictavo::testing
