#include "assistant/server/mcp_relay.h"
#include "assistant/tools/cli/cli_commands.h"
#include "assistant/tools/cli/cli_edit_file.h"
#include "assistant/tools/cli/cli_help_texts.h"
#include "assistant/tools/cli/cli_test_support.h"
#include "platform/testing/hostile_json.h"

#include <filesystem>
#include <fstream>

namespace pictavo::PictavoCLI {
namespace {

namespace fs = std::filesystem;

// A JSON object of exactly `size` bytes: {"a":"xxx…"}.
void writeEditOfSize(const fs::path& file, std::size_t size) {
  const std::string head = "{\"a\":\"", tail = "\"}";
  std::ofstream(file, std::ios::binary) << head << std::string(size - head.size() - tail.size(), 'x') << tail;
}

std::string recordRefused(const std::string& message) { return usageLines(message, "record"); }

const MCPValue screenStart = {{"target", "screen"}, {"system_audio", false}, {"microphone", false},
                              {"camera", false},    {"clicks", false},       {"keystrokes", false}};

TEST(PictavoCLIRecordTest, SubcommandsBecomeTheirTools) {
  const std::string directory = freshDirectory("record-command");
  MCPValue withOptions = screenStart;
  withOptions.update(
      MCPValue{{"system_audio", true}, {"keystrokes", true}, {"format", "gif"}, {"max_duration_seconds", 60}});
  MCPValue windowStart = screenStart;
  windowStart.update(MCPValue{{"target", "window"}, {"window_id", 5}});
  expectCalls(
      {
          {{"record", "start"}, {"record", "start_screen_recording", screenStart}},
          {{"record", "start", "--audio", "--keys", "--gif", "--max-duration", "60"},
           {"record", "start_screen_recording", withOptions}},
          {{"record", "start", "window", "--id", "5", "--json"},
           {"record", "start_screen_recording", windowStart, true}},
          {{"record", "stop", "-o", "out.mp4"},
           {"record", "stop_screen_recording", {{"output_path", directory + "/out.mp4"}}}},
          {{"record", "stop"}, {"record", "stop_screen_recording", MCPValue::object()}},
          {{"record", "status", "--json"}, {"record", "get_recording_status", MCPValue::object(), true}},
          {{"record", "edit", "--capture", "X"}, {"record", "get_video_edit", {{"capture_id", "X"}}}},
          {{"record", "export", "--capture", "X", "-o", "recordings/", "--fps", "30", "--codec", "av1", "--format",
            "mp4", "--resolution", "720p", "--quality", "small"},
           {"record",
            "export_recording",
            {{"capture_id", "X"},
             {"output_path", directory + "/recordings"},
             {"fps", 30},
             {"codec", "av1"},
             {"format", "mp4"},
             {"resolution", "720p"},
             {"quality", "small"}}}},
      },
      directory);
}

TEST(PictavoCLIRecordTest, RefusalsCarryTheRecordHint) {
  const std::string directory = freshDirectory("record-command");
  const std::string sayWhich = "Say start, stop, status, edit or export.";
  expectRefusals(
      {
          {{"record"}, recordRefused(sayWhich)},
          {{"record", "--json"}, recordRefused(sayWhich)},
          {{"record", "pause"}, recordRefused("There's no 'record pause'; say start, stop, status, edit or export.")},
          {{"record", "Start"}, recordRefused("There's no 'record Start'; say start, stop, status, edit or export.")},
          {{"record", "start", "window", "region"}, recordRefused("Give one target: screen, window or region.")},
          {{"record", "start", "--rect", "1,2,3,4"}, recordRefused("--rect doesn't apply to screen.")},
          {{"record", "start", "--max-duration", "1m"},
           recordRefused("--max-duration needs a whole number, not \"1m\".")},
          {{"record", "stop", "-o", "recordings/"}, recordRefused("-o needs a file name.")},
          {{"record", "stop", "--output="}, recordRefused("-o needs a file name.")},
          {{"record", "status", "extra"}, recordRefused("Unexpected argument \"extra\".")},
          {{"record", "edit"}, recordRefused("Give --capture ID from 'pictavo history'.")},
          {{"record", "export", "--fps", "30"}, recordRefused("Give --capture ID from 'pictavo history'.")},
          {{"record", "edit", "--capture", "X", "--if-revision", "7"},
           recordRefused("--if-revision needs --set FILE.")},
          {{"record", "stop", "--gif"}, recordRefused("Unknown option --gif.")},
      },
      directory);
  const Parsed help = Parsed::local(*helpText("record"), "", 0);
  EXPECT_EQ(parse({"record", "--help"}, directory), help);
  EXPECT_EQ(parse({"record", "-x", "-h"}, directory), help);
  EXPECT_EQ(parse({"record", "start", "--bogus-free", "--help"}, directory).localAnswer()->status, 2);
  EXPECT_EQ(parse({"record", "export", "-h"}, directory), help);
}

TEST(PictavoCLIRecordTest, SetSendsTheFilesObjectAndTheRevisionAsText) {
  const std::string directory = freshDirectory("record-command");
  std::ofstream(fs::path(directory) / "edit.json") << R"({"trim":{"start":1.5},"zooms":[]})";
  fs::create_symlink("edit.json", fs::path(directory) / "link.json");
  const MCPValue edit = {{"trim", {{"start", 1.5}}}, {"zooms", MCPValue::array()}};
  expectCalls({{{"record", "edit", "--capture", "X", "--set", "edit.json", "--if-revision", "7"},
                {"record", "set_video_edit", {{"capture_id", "X"}, {"edit", edit}, {"expected_revision", "7"}}}},
               {{"record", "edit", "--capture", "X", "--set", "link.json", "--json"},
                {"record", "set_video_edit", {{"capture_id", "X"}, {"edit", edit}}, true}}},
              directory);
}

TEST(PictavoCLIRecordTest, SetFilesAreBoundedAndMustHoldAnObject) {
  const fs::path directory = freshDirectory("record-command");
  writeEditOfSize(directory / "exact.json", largestEditFile);
  writeEditOfSize(directory / "over.json", largestEditFile + 1);
  std::ofstream(directory / "array.json") << "[1,2]";
  std::ofstream(directory / "number.json") << "42";
  std::ofstream(directory / "broken.json") << "{\"a\":";
  fs::create_directory(directory / "folder.json");

  const auto edited = [&](const std::string& file) {
    return parse({"record", "edit", "--capture", "X", "--set", file}, directory.string());
  };
  ASSERT_NE(edited("exact.json").invocation(), nullptr);
  EXPECT_EQ(edited("exact.json").invocation()->arguments["edit"]["a"].get<std::string>().size(), largestEditFile - 8);
  for (const char* refused : {"over.json", "array.json", "folder.json"})
    EXPECT_EQ(edited(refused), Parsed::local("", recordRefused(editFileRefusal), 2)) << refused;

  // Not usage errors: the file's path and the system's or the parser's own words, no hint, status 2.
  for (const auto& [file, words] :
       {std::pair{"missing.json", "No such file or directory"},
        std::pair{"number.json", "must be an object or an array"}, std::pair{"broken.json", "parse error"}}) {
    const Parsed parsed = edited(file);
    ASSERT_NE(parsed.localAnswer(), nullptr) << file;
    const std::string& err = parsed.localAnswer()->stderr_;
    EXPECT_TRUE(err.starts_with("pictavo: " + (directory / file).string() + ": ")) << err;
    EXPECT_NE(err.find(words), std::string::npos) << err;
    EXPECT_EQ(err.find("Run 'pictavo"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(parsed.localAnswer()->status, 2);
  }
}

// A name of any length is echoed short enough to read, its start and its end kept.
TEST(PictavoCLIRecordTest, ALongNameIsEchoedShortened) {
  const fs::path directory = freshDirectory("record-command");
  const std::string name = "start-" + std::string(100'000, 'n') + "-end.json";
  const Parsed parsed = parse({"record", "edit", "--capture", "X", "--set", name}, directory.string());
  ASSERT_NE(parsed.localAnswer(), nullptr);
  const std::string& err = parsed.localAnswer()->stderr_;
  EXPECT_LT(err.size(), 300u) << err.substr(0, 300);
  EXPECT_NE(err.find("start-nnn"), std::string::npos) << err;
  EXPECT_NE(err.find("…"), std::string::npos) << err;
  EXPECT_NE(err.find("nnn-end.json: File name too long"), std::string::npos) << err;
  EXPECT_EQ(parsed.localAnswer()->status, 2);
}

TEST(PictavoCLIRecordTest, SetFilesNestedDeeperThanARequestCanCarryAreRefused) {
  const fs::path directory = freshDirectory("record-command");
  const auto edited = [&](int depth) {
    std::ofstream(directory / "deep.json") << testsupport::nestedJson(std::size_t(depth - 1));
    return parse({"record", "edit", "--capture", "X", "--set", "deep.json"}, directory.string());
  };
  const Parsed deepest = edited(largestEditFileDepth);
  ASSERT_NE(deepest.invocation(), nullptr) << deepest.localAnswer()->stderr_;
  // The deepest file accepted still makes a request the application can read.
  const auto request = MCPRelay::requestLine("set_video_edit", deepest.invocation()->arguments, "x", MCPChannel::cli);
  ASSERT_TRUE(request);
  EXPECT_TRUE(MCPJSON::parse(*request));
  // The refusal names the depth, not the size or the type the file has right.
  EXPECT_EQ(editFileDepthRefusal, "--set needs an edit JSON object nested at most 254 levels deep.");
  for (const int depth : {largestEditFileDepth + 1, 257, 100'000})
    EXPECT_EQ(edited(depth), Parsed::local("", recordRefused(editFileDepthRefusal), 2)) << depth;
}

// A regular file whose size reads as 0 but holds megabytes, as files that grow while being read do: the read
// stops one byte past the limit.
TEST(PictavoCLIRecordTest, AFileLargerThanItsSizeSaysIsRefusedAfterTheLimit) {
  const fs::path growing = "/proc/kallsyms";
  std::error_code error;
  std::string content(largestEditFile + 1, '\0');
  std::ifstream(growing, std::ios::binary).read(content.data(), std::streamsize(content.size()));
  if (!fs::is_regular_file(growing, error) || fs::file_size(growing, error) != 0 || content.back() == '\0')
    GTEST_SKIP() << "no regular file here that reports size 0 and holds more than the limit";
  EXPECT_EQ(readEditFile(growing.string(), "record"),
            (std::unexpected(ParseError(UsageError{editFileRefusal, "record"}))));
}

}  // namespace
}  // namespace pictavo::PictavoCLI
