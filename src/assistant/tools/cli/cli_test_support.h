#pragma once

#include "assistant/tools/cli/cli_command_table.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pictavo::PictavoCLI {

// Command-line rows for the parse tables of the command tests.
struct CallRow {
  Words words;
  Invocation expected;
};
struct RefusalRow {
  Words words;
  std::string stderrText;
};

// A fresh, empty folder under the test's private temporary folder, to serve as the current directory.
inline std::string freshDirectory(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}

inline void expectCalls(const std::vector<CallRow>& rows, const std::string& directory) {
  for (const CallRow& row : rows) {
    const Parsed parsed = parse(row.words, directory);
    ASSERT_NE(parsed.invocation(), nullptr)
        << testing::PrintToString(row.words) << ": " << (parsed.localAnswer() ? parsed.localAnswer()->stderr_ : "");
    EXPECT_EQ(parsed.invocation()->tool, row.expected.tool) << testing::PrintToString(row.words);
    EXPECT_EQ(parsed.invocation()->command, row.expected.command) << testing::PrintToString(row.words);
    EXPECT_EQ(parsed.invocation()->json, row.expected.json) << testing::PrintToString(row.words);
    EXPECT_EQ(parsed.invocation()->arguments, row.expected.arguments)
        << testing::PrintToString(row.words) << ": " << parsed.invocation()->arguments.dump();
  }
}

// Each row is refused without the application: its text on standard error and status 2.
inline void expectRefusals(const std::vector<RefusalRow>& rows, const std::string& directory) {
  for (const RefusalRow& row : rows)
    EXPECT_EQ(parse(row.words, directory), Parsed::local("", row.stderrText, 2)) << testing::PrintToString(row.words);
}

inline std::string usageLines(const std::string& message, const std::string& command) {
  return "pictavo: " + message + "\nRun 'pictavo " + command + " --help' for its options.\n";
}

}  // namespace pictavo::PictavoCLI
