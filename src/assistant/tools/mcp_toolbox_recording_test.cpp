#include "assistant/tools/mcp_toolbox_test_support.h"
#include "capture/store/recording_actions.h"
#include "platform/notifications/notification_center.h"

#include <fstream>
#include <iterator>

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

  int secondsLeft = 0;
  MCPRecordingState state() const override { return {phase, phase == Phase::countdown ? secondsLeft : 0}; }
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
  std::string lastStartFailure() const override { return failure; }
  std::string lastStopReason() const override { return stopReason; }
  std::string waitingPrompt() const override { return prompt; }
  std::string prompt;
  std::string failure;
  std::string stopReason;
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

// The application in front is asked of the display server off the interface thread, as for a screenshot.
TEST_F(RecordingToolsTest, TheApplicationInFrontIsAskedForOffTheInterfaceThread) {
  auto askedOnMain = std::make_shared<std::atomic<int>>(0);
  MCPToolboxActions table = actions();
  table.frontmostApp = [askedOnMain] {
    if (MainQueue::isMainThread()) ++*askedOnMain;
    return std::optional<QString>(QStringLiteral("Browser"));
  };
  toolbox = std::make_unique<MCPToolbox>(AppSettings::shared(), store, source, &recorder, &interactive, table);
  const auto answer = call("start_screen_recording", R"({"target":"screen"})");
  ASSERT_TRUE(answer && !answer->isError()) << text(answer);
  EXPECT_EQ(fieldsOf(*answer)["app"], "Browser");
  ASSERT_TRUE(recorder.started);
  EXPECT_EQ(recorder.started->sourceApp, QStringLiteral("Browser"));
  EXPECT_EQ(*askedOnMain, 0);
}

TEST_F(RecordingToolsTest, TheStatusTellsTheRecordedFrameAndApplication) {
  struct Row {
    Phase phase;
    std::optional<RecordingTarget> target;
    MCPValue answer;
  };
  const MCPValue bottomLeftCorner = {{"x", 0.0}, {"y", 0.0}, {"width", 320.0}, {"height", 240.0}};
  const Row rows[] = {
      {Phase::idle, std::nullopt, {{"state", "idle"}}},
      {Phase::recording,
       RecordingTarget{1, QRectF(0, 660, 320, 240), std::nullopt, QStringLiteral("Screen recording"), std::nullopt},
       {{"state", "recording"}, {"elapsed_seconds", 4.3}, {"started_by", "user"}, {"frame", bottomLeftCorner}}},
      {Phase::paused,
       RecordingTarget{1, QRectF(0, 660, 320, 240), 7u, QStringLiteral("Notes"), QStringLiteral("Editor")},
       {{"state", "paused"}, {"elapsed_seconds", 4.3}, {"started_by", "user"}, {"frame", bottomLeftCorner},
        {"app", "Editor"}}},
  };
  for (const Row& row : rows) {
    recorder.phase = row.phase;
    recorder.started = row.target;
    const auto answer = call("get_recording_status");
    ASSERT_TRUE(answer && !answer->isError()) << text(answer);
    EXPECT_EQ(fieldsOf(*answer), row.answer);
  }
}

TEST_F(RecordingToolsTest, RecordedAreasAreTitledAndKeptToWholePointsOfTheirDisplay) {
  source.windowList = {{7, QStringLiteral("Editor"), 70, QStringLiteral("Past the edge"), QRectF(1240.5, 100.25, 300, 200)},
                       {8, QStringLiteral("Editor"), 70, QStringLiteral("Inside"), QRectF(10.4, 20.6, 300.2, 200.3)}};
  struct Row {
    std::string target;
    RecordingTarget recorded;
  };
  const Row rows[] = {
      {R"({"target":"screen"})",
       {1, QRectF(0, 0, 1440, 900), std::nullopt, QStringLiteral("Screen recording"), QStringLiteral("Editor")}},
      {R"({"target":"window","window_id":7})",
       {1, QRectF(1240, 100, 200, 201), 7u, QStringLiteral("Past the edge"), QStringLiteral("Editor")}},
      {R"({"target":"window","window_id":8})",
       {1, QRectF(10, 20, 301, 201), 8u, QStringLiteral("Inside"), QStringLiteral("Editor")}},
      {R"({"target":"region","x":10.4,"y":679.1,"width":300.2,"height":200.3})",
       {1, QRectF(10, 20, 301, 201), std::nullopt, QStringLiteral("Screen recording"), QStringLiteral("Editor")}},
  };
  for (const Row& row : rows) {
    recorder = FakeRecorder();
    toolbox = std::make_unique<MCPToolbox>(AppSettings::shared(), store, source, &recorder, &interactive, actions());
    const auto answer = call("start_screen_recording", row.target);
    ASSERT_TRUE(answer && !answer->isError()) << row.target << ": " << text(answer);
    ASSERT_TRUE(recorder.started) << row.target;
    EXPECT_EQ(*recorder.started, row.recorded) << row.target << ": " << recorder.started->rect.x() << ","
                                                << recorder.started->rect.y() << " " << recorder.started->rect.width()
                                                << "x" << recorder.started->rect.height() << " "
                                                << recorder.started->title.toStdString();
  }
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

// A start the desktop refused answers with the reason the user was shown, not a pointer to it.
TEST_F(RecordingToolsTest, AStartThatFailedSaysWhyAsTheUserWasTold) {
  struct Row {
    const char* failure;
    const char* answer;
  };
  const Row rows[] = {
      {"The desktop refused to record the screen: a desktop drawn without a GPU can't share the screen.",
       "The recording didn't start. The desktop refused to record the screen: a desktop drawn without a GPU can't "
       "share the screen."},
      {"", "The recording didn't start. Pictavo showed the user why (for example a missing permission)."},
  };
  for (const Row& row : rows) {
    recorder.afterStart = Phase::idle;
    recorder.failure = row.failure;
    const auto answer = call("start_screen_recording", R"({"target":"screen"})");
    ASSERT_TRUE(answer && answer->isError()) << text(answer);
    EXPECT_EQ(answer->joinedText(), row.answer);
  }
}

TEST_F(RecordingToolsTest, APromptThatOutlastsTheWaitIsCancelledByStop) {
  recorder.afterStart = Phase::countdown;
  send(R"({"client":"Tester","channel":"cli","tool":"start_screen_recording","arguments":{"target":"screen"}})", false);
  // The start follows once the application in front is known; then its wait: the options' countdown (3 s) and
  // 20 s more.
  ASSERT_TRUE(processEventsUntil([this] { return !recorder.calls.empty(); }));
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

// A start that waits on a card (the camera asked for is not connected) answers at once, naming the card, and the
// status says what it waits for.
TEST_F(RecordingToolsTest, AStartWaitingOnACardAnswersAtOnceWithTheCard) {
  recorder.afterStart = Phase::countdown;
  recorder.prompt = "No camera is connected";
  const auto asked = timers.now();
  const auto started = call("start_screen_recording", R"({"target":"screen","camera":true})");
  ASSERT_TRUE(started && started->isError());
  EXPECT_LT(timers.now() - asked, std::chrono::seconds(1));
  EXPECT_EQ(text(started), "The recording hasn't started yet: Pictavo is asking the user \"No camera is connected\" and "
                           "waits for the answer. Call stop_screen_recording to cancel it.");
  EXPECT_EQ(fieldsOf(*call("get_recording_status")).value("waiting_for", ""), "No camera is connected");
  EXPECT_EQ(call("stop_screen_recording")->joinedText(), "The recording was cancelled before it started.");
}

// Through the countdown the status says what it has left, not a recorded time that stays at nought.
TEST_F(RecordingToolsTest, TheStatusCountsTheCountdownDown) {
  recorder.phase = Phase::countdown;
  for (const int left : {3, 2, 1}) {
    recorder.secondsLeft = left;
    const MCPValue fields = fieldsOf(*call("get_recording_status"));
    EXPECT_EQ(fields.value("state", ""), "countdown");
    EXPECT_EQ(fields.value("seconds_left", -1), left);
  }
  recorder.phase = Phase::recording;
  EXPECT_FALSE(fieldsOf(*call("get_recording_status")).contains("seconds_left"));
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

// A stop whose recording reached the history, with the store's share render replaced by `render`.
class StoppedRecordingTest : public RecordingToolsTest {
 protected:
  void TearDown() override {
    RecordingHooks::renderShareable() = {};
    RecordingHooks::drawsOverlaysOnly() = {};
    RecordingToolsTest::TearDown();
  }
  // Starts a tool recording, files a movie with `edit` as the user's stop would, and stops through the tool,
  // moving manual time on by `step` between looks at the answer, `clockLimit` in all.
  std::optional<MCPToolResult> stopWithFiled(const std::optional<nlohmann::json>& edit, const std::string& arguments,
                                             std::chrono::milliseconds step = 100ms,
                                             std::chrono::milliseconds clockLimit = std::chrono::hours(1)) {
    EXPECT_FALSE(call("start_screen_recording", R"({"target":"screen"})")->isError());
    const auto recorded = std::filesystem::path(QDir::tempPath().toStdString()) / "recorded.mp4";
    std::ofstream(recorded) << "movie";
    RecordingLibrary::Recording recording;
    recording.fileURL = recorded;
    recording.edit = edit;
    const auto entry = store.addRecording(recording, QStringLiteral("Screen"), std::nullopt);
    EXPECT_TRUE(entry.has_value());
    master = *store.mediaURL(entry->id, nullptr);
    NotificationCenter::defaultCenter().post(CaptureStore::completedNotification, entry->id);
    recorder.phase = Phase::idle;
    auto answer = std::make_shared<std::optional<MCPToolResult>>();
    toolbox->handle(R"({"client":"Tester","channel":"cli","tool":"stop_screen_recording","arguments":)" + arguments + "}",
                    [answer](const MCPToolResult& result) { *answer = result; });
    // The tool's polls move on manual time; a copy to the output path answers from another thread.
    const auto asked = timers.now();
    processEventsUntil([&] {
      if (timers.now() - asked < clockLimit) pass(step);
      return answer->has_value();
    });
    return *answer;
  }
  std::filesystem::path master;
  std::filesystem::path rendered = std::filesystem::path(QDir::tempPath().toStdString()) / "shared.mp4";
};

TEST_F(StoppedRecordingTest, AnUneditedRecordingAnswersItsOwnFileAndCopiesItOverAnExistingOne) {
  const auto output = std::filesystem::path(QDir::tempPath().toStdString()) / "copy.mp4";
  std::ofstream(output) << "older and longer contents";
  const auto answer = stopWithFiled(std::nullopt, R"({"output_path":")" + output.string() + R"("})");
  ASSERT_TRUE(answer && !answer->isError()) << text(answer);
  const MCPValue fields = fieldsOf(*answer);
  EXPECT_EQ(fields.value("path", ""), master.string());
  EXPECT_FALSE(fields.contains("master_path"));
  EXPECT_FALSE(fields.contains("recognized_text")) << fields.dump();
  EXPECT_EQ(fields.value("output_path", ""), output.string());
  std::ifstream copied(output);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "movie");
}

TEST_F(StoppedRecordingTest, AnEditedRecordingAnswersItsRenderAndTheRecordingAsCaptured) {
  std::ofstream(rendered) << "rendered";
  RecordingHooks::renderShareable() = [this](const std::filesystem::path&, const nlohmann::json&,
                                             RecordingHooks::Rendered done,
                                             RecordingHooks::Rendered) -> RecordingHooks::Withdrawal {
    done(rendered);
    return {};
  };
  const auto answer = stopWithFiled(nlohmann::json{{"start", 2.0}}, "{}");
  ASSERT_TRUE(answer && !answer->isError()) << text(answer);
  const MCPValue fields = fieldsOf(*answer);
  EXPECT_EQ(fields.value("path", ""), rendered.string());
  EXPECT_EQ(fields.value("master_path", ""), master.string());
  EXPECT_FALSE(fields.contains("note")) << fields.dump();
}

TEST_F(StoppedRecordingTest, ARecordingCutShortByAFullDiskIsAnsweredWithWhatWasRecordedAndWhy) {
  recorder.stopReason = "The disk is almost full, so recording stopped";
  const auto answer = stopWithFiled(std::nullopt, "{}");
  ASSERT_TRUE(answer && !answer->isError()) << text(answer);
  const MCPValue fields = fieldsOf(*answer);
  EXPECT_EQ(fields.value("path", ""), master.string());
  EXPECT_EQ(fields.value("note", ""),
            "The disk is almost full, so recording stopped; what was recorded until then is in the history.");
}

TEST_F(StoppedRecordingTest, AFailedRenderAnswersTheCapturedFileWithANote) {
  RecordingHooks::renderShareable() = [](const std::filesystem::path&, const nlohmann::json&,
                                         RecordingHooks::Rendered done,
                                         RecordingHooks::Rendered) -> RecordingHooks::Withdrawal {
    done(std::unexpected(PlatformError::other(QStringLiteral("Test"), 1, QStringLiteral("No encoder"))));
    return {};
  };
  const auto answer = stopWithFiled(nlohmann::json{{"start", 2.0}}, "{}");
  ASSERT_TRUE(answer && !answer->isError()) << text(answer);
  const MCPValue fields = fieldsOf(*answer);
  EXPECT_EQ(fields.value("path", ""), master.string());
  EXPECT_FALSE(fields.contains("master_path"));
  EXPECT_EQ(fields.value("note", ""), "The pointer and camera recorded beside the video couldn't be drawn in (No encoder); "
                            "path is the video as captured. The editor in Pictavo can still export it.");
}

TEST_F(StoppedRecordingTest, ACopyWithThePointerThatTakesTooLongIsAnsweredWithTheRecordingAsCaptured) {
  auto never = std::make_shared<std::vector<RecordingHooks::Rendered>>();
  RecordingHooks::renderShareable() = [never](const std::filesystem::path&, const nlohmann::json&,
                                              RecordingHooks::Rendered done,
                                              RecordingHooks::Rendered) -> RecordingHooks::Withdrawal {
    never->push_back(std::move(done));
    return {};
  };
  const auto asked = timers.now();
  // Nothing answers from another thread here, so time moves a second between looks (the tool's polls still
  // run every 100 ms), not waiting out 180 s a tenth at a time.
  const auto answer = stopWithFiled(nlohmann::json{{"start", 2.0}}, "{}", 1s);
  ASSERT_TRUE(answer && !answer->isError()) << text(answer);
  EXPECT_EQ(never->size(), 1u);
  // Inside an assistant's usual 60 s, with room for a copy to the output path.
  EXPECT_LT(timers.now() - asked, std::chrono::seconds(45));
  const MCPValue fields = fieldsOf(*answer);
  EXPECT_EQ(fields.value("path", ""), master.string());
  EXPECT_FALSE(fields.contains("master_path"));
  EXPECT_EQ(fields.value("note", ""), "The copy with the pointer and camera drawn in wasn't ready in time; path is "
                                      "the video as captured. The editor in Pictavo can still export it.");
}

// `pictavo record stop -o FILE` of a recording whose copy with the pointer takes a few seconds to draw: the
// answer waits for it and copies it to FILE.
TEST_F(StoppedRecordingTest, AStopWaitsForARenderThatTakesSecondsAndHandsItOut) {
  for (const std::chrono::milliseconds renderTime : {1500ms, 12000ms}) {
    SCOPED_TRACE(renderTime.count());
    std::ofstream(rendered) << "rendered";
    RecordingHooks::renderShareable() = [this, renderTime](const std::filesystem::path&, const nlohmann::json&,
                                                           RecordingHooks::Rendered done, RecordingHooks::Rendered) {
      MainTimers::shared().schedule(renderTime, [this, done] { done(rendered); });
      return RecordingHooks::Withdrawal{};
    };
    const auto output = std::filesystem::path(QDir::tempPath().toStdString()) / "stopped.mp4";
    const auto answer = stopWithFiled(nlohmann::json{{"start", 2.0}}, R"({"output_path":")" + output.string() + R"("})");
    ASSERT_TRUE(answer && !answer->isError()) << text(answer);
    const MCPValue fields = fieldsOf(*answer);
    EXPECT_EQ(fields.value("path", ""), rendered.string());
    EXPECT_EQ(fields.value("master_path", ""), master.string());
    EXPECT_EQ(fields.value("output_path", ""), output.string());
    EXPECT_FALSE(fields.contains("note")) << fields.dump();
    std::ifstream copied(output);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "rendered");
  }
  expectEachAnsweredOnce();
}

TEST_F(StoppedRecordingTest, ACopyThatFailsNamesTheRecordingInHistoryAndTheOutputPath) {
  const std::string output = QDir::tempPath().toStdString() + "/missing/copy.mp4";
  const auto answer = stopWithFiled(std::nullopt, R"({"output_path":")" + output + R"("})");
  ASSERT_TRUE(answer && answer->isError()) << text(answer);
  EXPECT_EQ(answer->joinedText().rfind("The recording is in history at " + master.string() +
                                           ", but it couldn't be copied to " + output + ": ", 0),
            0u)
      << text(answer);
}

}  // namespace
}  // namespace pictavo::testing
