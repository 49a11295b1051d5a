// The wiring test sees a hooks struct only through its forEachHook. Read from the headers when the test runs:
// every std::function member a struct with a visitor declares is visited, by its own name, so a member added
// without a line in its visitor cannot slip past the wiring test.
#include "platform/testing/source_path.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

std::string headerText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Where the struct around `at` opens.
std::size_t enclosingOpen(const std::string& text, std::size_t at) {
  int depth = 0;
  for (std::size_t i = at; i-- > 0;) {
    if (text[i] == '}') ++depth;
    if (text[i] == '{' && depth-- == 0) return i;
  }
  return std::string::npos;
}

// The text of [from, to) at the struct's own level: nested bodies left out.
std::string ownLevel(const std::string& text, std::size_t from, std::size_t to) {
  std::string level;
  int depth = 0;
  for (std::size_t i = from; i < to; ++i) {
    if (text[i] == '{') ++depth;
    if (depth == 0) level += text[i];
    if (text[i] == '}') --depth;
  }
  return level;
}

// `std::function<…> name;` members, however the signature nests.
std::set<std::string> functionMembers(const std::string& level) {
  std::set<std::string> names;
  const std::string marker = "std::function<";
  static const std::regex member(R"(^\s*(\w+)\s*(=[^;]*)?;)");
  for (std::size_t at = level.find(marker); at != std::string::npos; at = level.find(marker, at + 1)) {
    std::size_t end = at + marker.size();
    for (int depth = 1; depth > 0 && end < level.size(); ++end) {
      if (level[end] == '<') ++depth;
      if (level[end] == '>') --depth;
    }
    std::smatch found;
    const std::string rest = level.substr(end, 200);
    if (std::regex_search(rest, found, member)) names.insert(found[1]);
  }
  return names;
}

std::set<std::string> visitedNames(const std::string& body) {
  std::set<std::string> names;
  static const std::regex visit(R"re(visit\("(\w+)",\s*(\w+)\))re");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), visit); it != std::sregex_iterator(); ++it) {
    EXPECT_EQ((*it)[1], (*it)[2]) << "a hook is visited under another name";
    names.insert((*it)[1]);
  }
  return names;
}

TEST(HookVisitorsTest, EachVisitorNamesEveryFunctionMemberOfItsStruct) {
  const fs::path src = testsupport::sourceFolder(__FILE__).parent_path();
  const std::string visitor = "void forEachHook(V&& visit) {";
  std::set<std::string> scanned;
  for (const auto& item : fs::recursive_directory_iterator(src)) {
    if (item.path().extension() != ".h") continue;
    const std::string text = headerText(item.path());
    for (std::size_t at = text.find(visitor); at != std::string::npos; at = text.find(visitor, at + 1)) {
      const std::size_t open = enclosingOpen(text, at);
      ASSERT_NE(open, std::string::npos) << item.path();
      std::size_t close = at + visitor.size();
      for (int depth = 1; depth > 0 && close < text.size(); ++close) {
        if (text[close] == '{') ++depth;
        if (text[close] == '}') --depth;
      }
      const std::string where = fs::relative(item.path(), src).generic_string();
      scanned.insert(where);
      EXPECT_EQ(visitedNames(text.substr(at, close - at)), functionMembers(ownLevel(text, open + 1, at))) << where;
    }
  }
  // The scan found the visitors at all (a renamed visitor would otherwise pass by finding none).
  EXPECT_TRUE(scanned.contains("app/shell_services.h"));
  EXPECT_TRUE(scanned.contains("recording/interface/coordinator/recording_coordinator.h"));
}

}  // namespace
}  // namespace pictavo
