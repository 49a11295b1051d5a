#include "assistant/tools/cli/pictavo_cli.h"

#include "assistant/server/mcp_listener.h"
#include "assistant/server/mcp_relay.h"
#include "assistant/tools/cli/cli_help_texts.h"
#include "platform/paths/app_paths.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

struct RunOutput {
  int status = -1;
  std::string out;
  std::string err;
};

std::string readWhole(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::stringstream text;
  text << stream.rdbuf();
  return text.str();
}

// Runs one command with standard output and standard error sent to files.
RunOutput runCommand(const std::vector<std::string>& words, const MCPRelay& relay) {
  const fs::path folder = fs::temp_directory_path() / "cli-run";
  fs::create_directories(folder);
  std::fflush(stdout);
  std::fflush(stderr);
  const int savedOut = ::dup(STDOUT_FILENO), savedErr = ::dup(STDERR_FILENO);
  const int outFile = ::open((folder / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int errFile = ::open((folder / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(outFile, STDOUT_FILENO);
  ::dup2(errFile, STDERR_FILENO);
  RunOutput output;
  output.status = PictavoCLI::run(words, relay, "/work/here");
  ::dup2(savedOut, STDOUT_FILENO);
  ::dup2(savedErr, STDERR_FILENO);
  for (const int fd : {savedOut, savedErr, outFile, errFile}) ::close(fd);
  output.out = readWhole(folder / "out");
  output.err = readWhole(folder / "err");
  return output;
}

// A stand-in for the running application: records each request line and answers with `result`.
struct FakeApplication {
  std::string path = (AppPaths::runtimeFolder() / "cli-app" / "mcp.sock").string();
  std::mutex lock;
  std::vector<MCPValue> requests;
  MCPToolResult result = MCPToolResult::text("{}");
  std::shared_ptr<MCPListener> listener;

  FakeApplication() {
    fs::create_directories(fs::path(path).parent_path());
    listener = MCPListener::make(path, [this](const std::string& request, MCPListener::Reply reply) {
      std::lock_guard guard(lock);
      requests.push_back(MCPValue::parse(request));
      reply(MCPJSON::data(result.relayObject()));
    });
    EXPECT_TRUE(listener->start().has_value());
  }
  ~FakeApplication() { listener->stop(); }

  MCPRelay relay() const {
    MCPRelay relay(path);
    relay.isEnabled = [] { return true; };
    relay.launchApp = [] { return -1; };
    relay.launchTimeout = 0;
    return relay;
  }
};

TEST(PictavoCLIRunTest, ALocalAnswerIsWrittenWithoutTheApplication) {
  MCPRelay relay((AppPaths::runtimeFolder() / "nobody.sock").string());
  relay.isEnabled = [] {
    ADD_FAILURE() << "the settings were read";
    return true;
  };
  const RunOutput help = runCommand({}, relay);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, PictavoCLI::generalHelp());
  EXPECT_EQ(help.err, "");

  const RunOutput refused = runCommand({"copy"}, relay);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "pictavo: Give the capture id to copy.\nRun 'pictavo copy --help' for its options.\n");
}

TEST(PictavoCLIRunTest, TheCallReachesTheApplicationAsTheCommandLineAndItsAnswerIsPrinted) {
  FakeApplication application;
  application.result = MCPToolResult::text(MCPJSON::string(
      {{"displays",
        {{{"id", 1}, {"name", "Screen"}, {"frame", {{"x", 0}, {"y", 0}, {"width", 1440}, {"height", 900}}}}}},
       {"note", "One display."}}));
  const RunOutput output = runCommand({"displays"}, application.relay());
  EXPECT_EQ(output.status, 0);
  EXPECT_EQ(output.out, "1\tScreen\t1440x900 at 0,0\n");
  EXPECT_EQ(output.err, "One display.\n");
  ASSERT_EQ(application.requests.size(), 1u);
  EXPECT_EQ(application.requests.front(), (MCPValue{{"arguments", MCPValue::object()},
                                                    {"channel", "cli"},
                                                    {"client", "Pictavo command line"},
                                                    {"tool", "list_displays"}}));
}

TEST(PictavoCLIRunTest, TheApplicationsErrorsExitWithTheirKindsStatus) {
  FakeApplication application;
  application.result = MCPToolResult::error("Pictavo needs permission to record the screen.", MCPErrorKind::permission);
  const RunOutput output = runCommand({"capture", "screen", "--json"}, application.relay());
  EXPECT_EQ(output.status, 3);
  EXPECT_EQ(output.out, "");
  EXPECT_EQ(output.err, "pictavo: Pictavo needs permission to record the screen.\n");
  ASSERT_EQ(application.requests.size(), 1u);
  EXPECT_EQ(application.requests.front()["arguments"], (MCPValue{{"target", "screen"}, {"include_image", false}}));
}

TEST(PictavoCLIRunTest, ArgumentsTheToolRefusesNeverLeaveTheProcess) {
  FakeApplication application;
  const RunOutput output = runCommand({"history", "--limit", "0"}, application.relay());
  EXPECT_EQ(output.status, 2);
  EXPECT_TRUE(output.err.starts_with("pictavo: ")) << output.err;
  EXPECT_NE(output.err.find("\"limit\""), std::string::npos) << output.err;
  EXPECT_TRUE(application.requests.empty());
}

// A name in another encoding (Latin-1's "é" is the byte E9) can't travel as JSON text: the command says which
// word it is and connects to nothing.
TEST(PictavoCLIRunTest, WordsThatAreNotUTF8AreRefusedNamingTheirOption) {
  FakeApplication application;
  struct Row {
    std::vector<std::string> words;
    std::string refusal;
  };
  const Row rows[] = {
      {{"ocr", "caf\xE9.png"}, "pictavo: FILE: the name isn't valid UTF-8; rename the file.\n"
                               "Run 'pictavo ocr --help' for its options.\n"},
      {{"pin", "caf\xE9.png"}, "pictavo: FILE: the name isn't valid UTF-8; rename the file.\n"
                               "Run 'pictavo pin --help' for its options.\n"},
      {{"capture", "screen", "-o", "caf\xE9.png"}, "pictavo: -o: the name isn't valid UTF-8; rename the file.\n"
                                                   "Run 'pictavo capture --help' for its options.\n"},
      {{"capture", "screen", "-o", "/tmp/caf\xE9/shot.png"},
       "pictavo: -o: its folder's path isn't valid UTF-8; use a file in another folder.\n"
       "Run 'pictavo capture --help' for its options.\n"},
      {{"history", "--query", "caf\xE9"}, "pictavo: --query: the text isn't valid UTF-8.\n"
                                          "Run 'pictavo history --help' for its options.\n"},
  };
  for (const Row& row : rows) {
    const RunOutput output = runCommand(row.words, application.relay());
    EXPECT_EQ(output.status, 2) << row.words.front();
    EXPECT_EQ(output.out, "");
    EXPECT_EQ(output.err, row.refusal);
  }
  EXPECT_TRUE(application.requests.empty());
  // A name that is UTF-8 goes through.
  EXPECT_EQ(runCommand({"history", "--query", "caf\xC3\xA9"}, application.relay()).status, 0);
  EXPECT_EQ(application.requests.size(), 1u);
}

TEST(PictavoCLIRunTest, WithAssistantsTurnedOffTheStatusIsFour) {
  MCPRelay relay((AppPaths::runtimeFolder() / "nobody.sock").string());
  relay.isEnabled = [] { return false; };
  relay.launchApp = [] {
    ADD_FAILURE() << "the application was started";
    return -1;
  };
  const RunOutput output = runCommand({"windows"}, relay);
  EXPECT_EQ(output.status, 4);
  EXPECT_EQ(output.out, "");
  EXPECT_EQ(output.err, "pictavo: Pictavo isn't allowing AI assistants or the command line right now. Open Pictavo "
                        "Settings › Automation and turn on \"Allow AI assistants and the command line\", then try "
                        "again.\n");
}

// A user whose numbers use a decimal comma: built from the system's locale sources into a private folder.
bool useDecimalCommaNumbers() {
  const fs::path folder = fs::temp_directory_path() / "locales";
  fs::create_directories(folder);
  const std::string build = "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(build.c_str()) != 0) return false;
  ::setenv("LOCPATH", folder.c_str(), 1);
  return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST(PictavoCLIRunTest, NumbersAreReadAndWrittenWithAFullStopWhateverTheLocale) {
  if (!useDecimalCommaNumbers()) GTEST_SKIP() << "no locale with a decimal comma can be built here";
  FakeApplication application;
  application.result = MCPToolResult::text(MCPJSON::string({{"path", "/a.png"}}));
  EXPECT_EQ(runCommand({"capture", "region", "--rect", "0.5,1.5,1e1,20"}, application.relay()).status, 0);
  ASSERT_EQ(application.requests.size(), 1u);
  EXPECT_EQ(application.requests.front()["arguments"]["x"], 0.5);
  EXPECT_EQ(application.requests.front()["arguments"]["y"], 1.5);
  EXPECT_EQ(application.requests.front()["arguments"]["width"], 10.0);

  application.result = MCPToolResult::text(MCPJSON::string(
      {{"displays",
        {{{"id", 2}, {"scale", 1.25}, {"frame", {{"x", -0.5}, {"y", 0}, {"width", 1440.5}, {"height", 900}}}}}}}));
  EXPECT_EQ(runCommand({"displays"}, application.relay()).out, "2\t\t1440.5x900 at -0.5,0\t1.25x\n");
  application.result = MCPToolResult::text(MCPJSON::string({{"state", "recording"}, {"elapsed_seconds", 12.345}}));
  EXPECT_EQ(runCommand({"record", "status"}, application.relay()).out, "recording\t12.3 s\n");
  std::setlocale(LC_NUMERIC, "C");
}

TEST(PictavoCLIRunTest, AReaderThatWentAwayDoesNotChangeTheStatus) {
  FakeApplication application;
  application.result = MCPToolResult::text(MCPJSON::string({{"path", std::string(1 << 20, 'p')}}));
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  ::close(pipe[0]);
  std::fflush(stdout);
  const int savedOut = ::dup(STDOUT_FILENO);
  ::dup2(pipe[1], STDOUT_FILENO);
  const int status = PictavoCLI::run({"capture", "screen"}, application.relay(), "/");
  ::dup2(savedOut, STDOUT_FILENO);
  ::close(savedOut);
  ::close(pipe[1]);
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace pictavo
