#include "assistant/tools/mcp_toolbox_test_support.h"
#include "foundation/settings/app_settings_keys.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace pictavo::testing {
namespace {

using Toolbox = ToolboxTest;

TEST_F(Toolbox, GatesAnswerInTheirOrder) {
  struct Row {
    const char* request;
    bool allowed;
    bool recordingAllowed;
    bool screenAccess;
    std::string text;
    MCPErrorKind kind;
    bool announces;
  };
  const Row rows[] = {
      {"not json", true, true, true, "The request couldn't be read.", MCPErrorKind::usage, false},
      {R"({"tool":7,"arguments":{}})", true, true, true, "The request couldn't be read.", MCPErrorKind::usage, false},
      {R"(["list_displays"])", true, true, true, "The request couldn't be read.", MCPErrorKind::usage, false},
      // Turned off comes before validation and announces nobody.
      {R"({"tool":"capture_screenshot","arguments":{}})", false, true, true, MCPMessages::turnedOff,
       MCPErrorKind::disabled, false},
      {R"({"tool":"capture_screenshot","arguments":{}})", true, true, true,
       "\"target\" is required: screen, window or region.", MCPErrorKind::usage, false},
      // A valid call announces its client even when a later gate refuses it.
      {R"({"tool":"start_screen_recording","arguments":{"target":"screen"}})", true, false, true,
       MCPMessages::recordingTurnedOff, MCPErrorKind::disabled, true},
      {R"({"tool":"capture_screenshot","arguments":{"target":"screen"}})", true, true, false,
       MCPMessages::noScreenRecordingPermission, MCPErrorKind::permission, true},
  };
  for (const Row& row : rows) {
    AppSettings::shared().setMcpKnownClients({});
    announced.clear();
    AppSettings::shared().setAllowMCP(row.allowed);
    AppSettings::shared().setAllowMCPRecording(row.recordingAllowed);
    source.screenAccess = row.screenAccess;
    const auto answer = send(row.request);
    ASSERT_TRUE(answer) << row.request;
    EXPECT_TRUE(answer->isError()) << row.request;
    EXPECT_EQ(answer->joinedText(), row.text) << row.request;
    EXPECT_EQ(answer->errorKind(), row.kind) << row.request;
    // A name is announced once it is stored, after a refusal's answer.
    if (row.announces) processEventsUntil([this] { return !announced.empty(); });
    EXPECT_EQ(announced.size(), row.announces ? 1u : 0u) << row.request;
  }
  expectEachAnsweredOnce();
}

TEST_F(Toolbox, EachClientIsAnnouncedOnceUnderItsCleanedName) {
  call("list_displays", "{}", "");
  call("list_displays", "{}", " \\t ");
  call("list_displays", "{}", "Claude");
  call("list_displays", "{}", "Claude");
  call("list_displays", "{}", "claude");
  EXPECT_EQ(announced, (std::vector<QString>{QStringLiteral("AI assistant"), QStringLiteral("Claude"), QStringLiteral("claude")}));
  EXPECT_EQ(AppSettings::shared().mcpKnownClients(),
            (QStringList{QStringLiteral("AI assistant"), QStringLiteral("Claude"), QStringLiteral("claude")}));
}

TEST_F(Toolbox, ANewClientPastAFullListIsKeptAndTheOldestGoes) {
  QStringList known;
  for (int i = 0; i < AppSettingsKeys::mcpKnownClientsLimit; ++i) known << QStringLiteral("Client %1").arg(i);
  AppSettings::shared().setMcpKnownClients(known);
  call("list_displays", "{}", "Newcomer");
  call("list_displays", "{}", "Newcomer");
  EXPECT_EQ(announced, std::vector<QString>{QStringLiteral("Newcomer")});
  const QStringList kept = AppSettings::shared().mcpKnownClients();
  EXPECT_EQ(kept.size(), AppSettingsKeys::mcpKnownClientsLimit);
  EXPECT_EQ(kept.first(), QStringLiteral("Client 1"));
  EXPECT_EQ(kept.last(), QStringLiteral("Newcomer"));
}

// Another writer holding the settings file (or a slow disk under it) does not hold up the answer; the new name is
// stored and announced once the file is free.
TEST_F(Toolbox, ANewClientIsAnsweredWhileTheSettingsFileIsHeld) {
  AppSettings::shared().setMcpKnownClients({});
  source.screenAccess = false;  // refused on the interface thread, after the client is known
  const std::string lockPath = AppSettings::shared().defaults().file().string() + ".lock";
  const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  std::mutex mutex;
  std::condition_variable changed;
  bool answered = false;
  bool released = false;
  // Lets go once the answer is in, or after a bound, so that an interface waiting for the file fails the test
  // instead of hanging it.
  std::thread holder([&] {
    std::unique_lock guard(mutex);
    changed.wait_for(guard, std::chrono::seconds(20), [&] { return answered; });
    released = true;
    ::close(lock);
  });
  const auto answer = send(R"({"client":"Newcomer","tool":"capture_screenshot","arguments":{"target":"screen"}})");
  {
    std::lock_guard guard(mutex);
    EXPECT_FALSE(released) << "the answer waited for the settings file";
    answered = true;
  }
  changed.notify_all();
  holder.join();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->errorKind(), MCPErrorKind::permission);
  processEventsUntil([this] { return !announced.empty(); });
  EXPECT_EQ(announced, std::vector<QString>{QStringLiteral("Newcomer")});
  EXPECT_EQ(AppSettings::shared().mcpKnownClients(), QStringList{QStringLiteral("Newcomer")});
}

TEST_F(Toolbox, MembersOfAnotherTypeOrAnUnknownChannelAreRefused) {
  const std::pair<const char*, const char*> rows[] = {
      {R"({"tool":"list_displays","channel":"CLI","arguments":{}})",
       "The request couldn't be read: \"channel\" must be \"mcp\" or \"cli\"."},
      {R"({"tool":"list_displays","channel":"nope"})", "The request couldn't be read: \"channel\" must be \"mcp\" or \"cli\"."},
      {R"({"tool":"list_displays","channel":1})", "The request couldn't be read: \"channel\" must be \"mcp\" or \"cli\"."},
      {R"({"tool":"list_displays","client":42})", "The request couldn't be read: \"client\" must be text."},
      {R"({"tool":"list_displays","arguments":[]})", "The request couldn't be read: \"arguments\" must be an object."},
      {R"({"tool":"list_displays","arguments":"{}"})", "The request couldn't be read: \"arguments\" must be an object."},
  };
  AppSettings::shared().setMcpKnownClients({});
  for (const auto& [request, refusal] : rows) {
    const auto answer = send(request);
    ASSERT_TRUE(answer && answer->isError()) << request;
    EXPECT_EQ(answer->joinedText(), refusal) << request;
    EXPECT_EQ(answer->errorKind(), MCPErrorKind::usage) << request;
  }
  EXPECT_TRUE(announced.empty());
  // What is left out, or null, takes its default: the mcp channel, no name, no arguments.
  const auto bare = send(R"({"tool":"list_displays","client":null,"arguments":null})");
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->isError()) << bare->joinedText();
  EXPECT_EQ(announced, std::vector<QString>{QStringLiteral("AI assistant")});
  expectEachAnsweredOnce();
}

TEST_F(Toolbox, ADelayedScreenshotCountsDownOnceASecondThenCaptures) {
  send(R"({"tool":"capture_screenshot","channel":"cli","arguments":{"target":"screen","delay_seconds":3,"save_to_history":false,"include_image":false}})",
       false);
  EXPECT_EQ(countdowns, std::vector<int>{3});
  EXPECT_TRUE(source.grabs.empty());
  timers.advance(std::chrono::milliseconds(1000));
  timers.advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(countdowns, (std::vector<int>{3, 2, 1}));
  EXPECT_TRUE(source.grabs.empty());
  timers.advance(std::chrono::milliseconds(999));
  EXPECT_TRUE(source.grabs.empty());
  timers.advance(std::chrono::milliseconds(1));
  // The grab follows once the application in front has been asked for, off the interface thread.
  ASSERT_TRUE(processEventsUntil([this] { return lastAnswer->has_value(); }));
  EXPECT_EQ(source.grabs, std::vector<std::string>{"display 1"});
  EXPECT_FALSE((*lastAnswer)->isError()) << (*lastAnswer)->joinedText();
}

TEST_F(Toolbox, WaitUntilPollsWithoutBlockingAndStopsAtTheDeadline) {
  std::vector<bool> outcomes;
  bool condition = true;
  toolbox->waitUntil([&] { return condition; }, timers.now(), [&](bool held) { outcomes.push_back(held); });
  EXPECT_EQ(outcomes, std::vector<bool>{true});
  EXPECT_EQ(timers.pendingCount(), 0u);

  condition = false;
  toolbox->waitUntil([&] { return condition; }, timers.now() + std::chrono::seconds(1),
                     [&](bool held) { outcomes.push_back(held); });
  timers.advance(std::chrono::milliseconds(300));
  condition = true;
  timers.advance(std::chrono::milliseconds(100));
  EXPECT_EQ(outcomes, (std::vector<bool>{true, true}));

  condition = false;
  toolbox->waitUntil([&] { return condition; }, timers.now() + std::chrono::seconds(1),
                     [&](bool held) { outcomes.push_back(held); });
  timers.advance(std::chrono::milliseconds(1000));
  EXPECT_EQ(outcomes.size(), 2u);
  timers.advance(std::chrono::milliseconds(100));
  EXPECT_EQ(outcomes, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(timers.pendingCount(), 0u);
}

// The lists are read from the window system for every call; with many clients calling at once, doing that on
// the interface thread kept it from answering the user.
TEST_F(Toolbox, TheListsAreReadOffTheInterfaceThread) {
  source.windowList = {{7, QStringLiteral("Editor"), 10, QStringLiteral("notes.txt"), QRectF(0, 600, 500, 300)}};
  EXPECT_EQ(fieldsOf(*call("list_displays"))["displays"].size(), 1u);
  EXPECT_EQ(fieldsOf(*call("list_windows"))["windows"].size(), 1u);
  EXPECT_EQ(source.listsReadOnMain, 0);
  expectEachAnsweredOnce();
}

TEST_F(Toolbox, DisplaysAndWindowsAreListedInTopLeftPoints) {
  source.displayList = {{4, QStringLiteral("Side"), QRectF(-1512, 100, 1512, 982), 2, false},
                        {1, QStringLiteral("Built-in"), QRectF(0, 0, 1440, 900), 1.5, true}};
  source.windowList = {{7, QStringLiteral("Editor"), 10, QStringLiteral("notes.txt"), QRectF(0, 600, 500, 300)},
                       {8, QStringLiteral("Browser"), 11, QStringLiteral("News"), QRectF(100.04, 0.05, 300.44, 200.55)}};
  const MCPValue displays = fieldsOf(*call("list_displays"));
  ASSERT_EQ(displays["displays"].size(), 2u);
  const MCPValue side = displays["displays"][0];
  EXPECT_EQ(side["frame"], MCPValue({{"x", -1512.0}, {"y", -182.0}, {"width", 1512.0}, {"height", 982.0}}));
  EXPECT_EQ(side["pixel_width"], 3024);
  EXPECT_EQ(side["main"], false);
  EXPECT_EQ(displays["displays"][1]["pixel_height"], 1350);

  const MCPValue windows = fieldsOf(*call("list_windows", R"({"app":"EDIT"})"));
  ASSERT_EQ(windows["windows"].size(), 1u);
  EXPECT_EQ(windows["windows"][0]["frame"], MCPValue({{"x", 0.0}, {"y", 0.0}, {"width", 500.0}, {"height", 300.0}}));
  EXPECT_FALSE(windows.contains("note"));
  EXPECT_EQ(fieldsOf(*call("list_windows", R"({"app":"nothing"})"))["windows"], MCPValue::array());
  const MCPValue browser = fieldsOf(*call("list_windows", R"({"app":"brow"})"))["windows"][0]["frame"];
  EXPECT_EQ(browser, MCPValue({{"x", 100.0}, {"y", 699.4}, {"width", 300.4}, {"height", 200.6}}));
}

TEST_F(Toolbox, AWindowThatCannotOpenIsAFailureNotAnOpenedPage) {
  MCPToolboxActions actions;
  std::vector<QString> asked;
  actions.openWindow = [&](const QString& page) -> std::optional<QString> {
    asked.push_back(page);
    if (page == QLatin1String("settings")) return QStringLiteral("The settings window isn't available in this build yet.");
    return std::nullopt;
  };
  toolbox = std::make_unique<MCPToolbox>(AppSettings::shared(), store, source, nullptr, nullptr, std::move(actions));
  const auto refused = call("open_window", R"({"page":"settings"})");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->errorKind(), MCPErrorKind::failed);
  EXPECT_EQ(refused->joinedText(), "The settings window isn't available in this build yet.");
  const auto opened = call("open_window", R"({"page":"history"})");
  ASSERT_TRUE(opened);
  EXPECT_FALSE(opened->isError());
  EXPECT_EQ(fieldsOf(*opened), MCPValue({{"opened", "history"}}));
  EXPECT_EQ(asked, (std::vector<QString>{"settings", "history"}));
}

TEST_F(Toolbox, ToolsWhoseServicesAreMissingSaySo) {
  toolbox = std::make_unique<MCPToolbox>(AppSettings::shared(), store, source, nullptr, nullptr, MCPToolboxActions{});
  const std::pair<const char*, const char*> rows[] = {
      {"capture_area_interactive", "{}"},
      {"scrolling_capture", "{}"},
      {"start_screen_recording", R"({"target":"screen"})"},
      {"stop_screen_recording", "{}"},
      {"get_recording_status", "{}"},
      {"list_phones", "{}"},
      {"capture_phone_screenshot", "{}"},
      {"get_video_edit", R"({"capture_id":"6F1C2A52-7E43-4D7B-9C11-0123456789AB"})"},
      {"recognize_text", R"({"file_path":"/nowhere.png"})"},
      {"open_window", "{}"},
  };
  for (const auto& [tool, arguments] : rows) {
    const auto answer = call(tool, arguments);
    ASSERT_TRUE(answer) << tool;
    EXPECT_EQ(answer->joinedText(), std::string(tool) + " isn't available in this build yet.");
    EXPECT_EQ(answer->errorKind(), MCPErrorKind::failed);
  }
}

}  // namespace
}  // namespace pictavo::testing
