#include "platform/defaults/user_defaults.h"

#include "platform/files/file_ops.h"
#include "platform/paths/app_paths.h"

#include <QDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

class UserDefaultsTest : public ::testing::Test {
 protected:
  fs::path file = AppPaths::configFolder() / "settings.json";
  bool folderWasThere = fs::exists(file.parent_path());

  ~UserDefaultsTest() override {
    removeFileAndItsCompanions();
    if (!folderWasThere) fs::remove_all(file.parent_path());
  }

  // The file, its lock and any copies kept aside: the next test starts with none of them.
  void removeFileAndItsCompanions() const {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(file.parent_path(), ignored)) {
      if (entry.path().filename().string().starts_with(file.filename().string())) fs::remove_all(entry.path());
    }
  }

  std::vector<fs::path> damagedCopies() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
      if (entry.path().filename().string().starts_with("settings.json.damaged-")) found.push_back(entry.path());
    }
    return found;
  }
};

TEST_F(UserDefaultsTest, EveryKindOfValueReadsBackAsTheSameKindFromANewInstance) {
  const std::pair<QString, UserDefaults::Value> values[] = {
      {QStringLiteral("flag"), true},
      {QStringLiteral("count"), std::int64_t{-42}},
      {QStringLiteral("big"), std::int64_t{9'007'199'254'740'993}},
      {QStringLiteral("ratio"), 3.0},  // a whole double must stay a double
      {QStringLiteral("name"), QStringLiteral("Ünïcødé \"quoted\"")},
      {QStringLiteral("list"), QStringList{QStringLiteral("a"), QString(), QStringLiteral("ç")}},
      {QStringLiteral("blob"), QByteArray("\x00\x01\xff", 3)},
  };
  {
    UserDefaults writer(file);
    for (const auto& [key, value] : values) ASSERT_TRUE(writer.set(value, key));
  }
  UserDefaults reader(file);
  for (const auto& [key, value] : values) {
    SCOPED_TRACE(key.toStdString());
    EXPECT_EQ(reader.value(key), value);
  }
}

TEST_F(UserDefaultsTest, WritingTheAbsentValueRemovesTheKey) {
  UserDefaults defaults(file);
  defaults.set(std::int64_t{1}, QStringLiteral("k"));
  defaults.set(std::nullopt, QStringLiteral("k"));
  EXPECT_FALSE(defaults.value(QStringLiteral("k")).has_value());
  EXPECT_FALSE(UserDefaults(file).value(QStringLiteral("k")).has_value());
}

TEST_F(UserDefaultsTest, AChangeByAnotherInstanceIsSeenAtTheNextRead) {
  UserDefaults first(file);
  UserDefaults second(file);
  first.set(QStringLiteral("one"), QStringLiteral("k"));
  EXPECT_EQ(second.value(QStringLiteral("k")), UserDefaults::Value(QStringLiteral("one")));
  second.set(QStringLiteral("two"), QStringLiteral("k"));
  EXPECT_EQ(first.value(QStringLiteral("k")), UserDefaults::Value(QStringLiteral("two")));
}

TEST_F(UserDefaultsTest, InstancesWritingInTurnKeepEachOthersKeys) {
  UserDefaults first(file);
  UserDefaults second(file);
  first.value(QStringLiteral("warm"));  // both have a cached copy before either writes
  second.value(QStringLiteral("warm"));
  first.set(true, QStringLiteral("a"));
  second.set(true, QStringLiteral("b"));
  const auto all = UserDefaults(file).all();
  EXPECT_TRUE(all.contains(QStringLiteral("a")));
  EXPECT_TRUE(all.contains(QStringLiteral("b")));
}

TEST_F(UserDefaultsTest, ConcurrentWritersFromManyThreadsLoseNothing) {
  UserDefaults shared(file);
  UserDefaults other(file);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      UserDefaults& target = t % 2 ? shared : other;
      for (int i = 0; i < 20; ++i) target.set(std::int64_t{i}, QStringLiteral("t%1.%2").arg(t).arg(i));
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(UserDefaults(file).all().size(), 160u);
}

TEST_F(UserDefaultsTest, ADamagedFileReadsAsEmptyAndIsKeptAside) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "{\"k\": tru";
  UserDefaults defaults(file);
  EXPECT_FALSE(defaults.value(QStringLiteral("k")).has_value());
  ASSERT_EQ(damagedCopies().size(), 1u);
  std::ifstream aside(damagedCopies().front());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), "{\"k\": tru");

  ASSERT_TRUE(defaults.set(std::int64_t{7}, QStringLiteral("k")));
  EXPECT_EQ(damagedCopies().size(), 1u);
  EXPECT_EQ(UserDefaults(file).value(QStringLiteral("k")), UserDefaults::Value(std::int64_t{7}));
}

// Files a start must get past: each reads as empty at once, is kept aside, the observer hears where, and the
// next write makes a good file again.
TEST_F(UserDefaultsTest, HostileFilesAreKeptAsideAndReported) {
  const std::string flatButLarge =
      R"({"k": 1, "pad": ")" + std::string(UserDefaults::maximumFileSize, 'x') + R"("})";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const std::vector<Case> cases = {
      {"fifo", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
      {"folder", [](const fs::path& at) { fs::create_directory(at); }},
      {"oversized", [&](const fs::path& at) { std::ofstream(at) << flatButLarge; }},
      {"unclosed brackets", [](const fs::path& at) { std::ofstream(at) << R"({"k": 1, "l": )" + std::string(100'000, '['); }},
      {"truncated", [](const fs::path& at) { std::ofstream(at) << R"({"k": 1, "l": ["a", )"; }},
      {"not an object", [](const fs::path& at) { std::ofstream(at) << R"([{"k": 1}])"; }},
      {"not text", [](const fs::path& at) { std::ofstream(at) << std::string("\0\xff\xfe{", 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    removeFileAndItsCompanions();
    fs::create_directories(file.parent_path());
    c.make(file);
    UserDefaults defaults(file);
    std::vector<fs::path> told;
    defaults.onDamagedFileKept([&](const fs::path& kept) { told.push_back(kept); });
    auto reading = std::async(std::launch::async, [&] { return defaults.value(QStringLiteral("k")); });
    if (reading.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ::close(::open(file.c_str(), O_WRONLY | O_NONBLOCK));  // frees a read stuck on the FIFO
      FAIL() << "the read waited on the file";
    }
    EXPECT_FALSE(reading.get().has_value());
    ASSERT_EQ(damagedCopies().size(), 1u);
    EXPECT_EQ(told, damagedCopies());
    EXPECT_TRUE(fs::exists(fs::symlink_status(told.front())));

    ASSERT_TRUE(defaults.set(std::int64_t{7}, QStringLiteral("k")));
    EXPECT_EQ(UserDefaults(file).value(QStringLiteral("k")), UserDefaults::Value(std::int64_t{7}));
    EXPECT_EQ(told.size(), 1u);
  }
}

TEST_F(UserDefaultsTest, AFileSetAsideBeforeTheObserverCameIsToldOnceItComes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "{";
  UserDefaults defaults(file);
  EXPECT_FALSE(defaults.value(QStringLiteral("k")).has_value());
  std::vector<fs::path> told;
  defaults.onDamagedFileKept([&](const fs::path& kept) { told.push_back(kept); });
  EXPECT_EQ(told, damagedCopies());
  defaults.value(QStringLiteral("k"));
  EXPECT_EQ(told.size(), 1u);
}

TEST_F(UserDefaultsTest, ValuesOfUnknownShapeAreSkippedAndTheRestStillReads) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << R"({"good": 1, "mixed": [1, "a"], "null": null, "obj": {"x": 1}})";
  UserDefaults defaults(file);
  EXPECT_EQ(defaults.value(QStringLiteral("good")), UserDefaults::Value(std::int64_t{1}));
  EXPECT_FALSE(defaults.value(QStringLiteral("mixed")).has_value());
  EXPECT_FALSE(defaults.value(QStringLiteral("null")).has_value());
  EXPECT_FALSE(defaults.value(QStringLiteral("obj")).has_value());
  EXPECT_TRUE(damagedCopies().empty());
}

TEST_F(UserDefaultsTest, ValuesOfUnknownShapeSurviveAWriteOfAnotherKey) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << R"({"mixed": [1, "a"], "nested": {"inner": {"x": [1, 2]}, "y": null}, "other": 1})";
  UserDefaults defaults(file);
  ASSERT_TRUE(defaults.set(std::int64_t{2}, QStringLiteral("other")));
  const auto stored = nlohmann::json::parse(*FileOps::readFile(file));
  EXPECT_EQ(stored, nlohmann::json::parse(R"({"mixed": [1, "a"], "nested": {"inner": {"x": [1, 2]}, "y": null},
                                             "other": 2})"));
  // A write of the key itself replaces the foreign value; removing it removes it.
  ASSERT_TRUE(defaults.set(QStringLiteral("mine"), QStringLiteral("nested")));
  ASSERT_TRUE(defaults.remove(QStringLiteral("mixed")));
  EXPECT_EQ(nlohmann::json::parse(*FileOps::readFile(file)),
            nlohmann::json::parse(R"({"nested": "mine", "other": 2})"));
}

// A value the store cannot read, however deep or large, costs the others nothing and goes back to the file as it
// stood when another key is written.
TEST_F(UserDefaultsTest, AValueOfAnyDepthOrRangeIsCarriedAsItStandsAndTheRestReads) {
  const auto nestedArrays = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const auto nestedObjects = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += R"({"a": )";
    return text + "1" + std::string(depth, '}');
  };
  const std::string cases[] = {
      nestedObjects(UserDefaults::maximumDepth + 1),
      nestedArrays(100'000),
      R"({"list": [1, {"x": [true, null]}], "s": "a \"}\" b"})",
      "18446744073709551615",
      // Beyond a double, and escapes of half a surrogate pair: the grammar allows them, the parser does not.
      "1e400",
      "-1e400",
      "1" + std::string(400, '0'),
      R"("\ud800")",
      R"("\uDC00 and \\ud800")",
      R"(["\ud800\u0041", 2e999, {"k": "\udbff"}, "\ud83d\ude00"])",
  };
  for (const std::string& carried : cases) {
    SCOPED_TRACE(carried.substr(0, 40));
    removeFileAndItsCompanions();
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "{\"a\": true, \"carried\": " << carried << " ,\n \"z\": [\"x\"]}";
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.value(QStringLiteral("a")), UserDefaults::Value(true));
    EXPECT_EQ(defaults.value(QStringLiteral("z")), UserDefaults::Value(QStringList{QStringLiteral("x")}));
    EXPECT_FALSE(defaults.value(QStringLiteral("carried")).has_value());
    EXPECT_TRUE(damagedCopies().empty());

    ASSERT_TRUE(defaults.set(std::int64_t{2}, QStringLiteral("b")));
    EXPECT_EQ(*FileOps::readFile(file), R"({"a":true,"b":2,"carried":)" + carried + R"(,"z":["x"]})");
    EXPECT_EQ(UserDefaults(file).value(QStringLiteral("a")), UserDefaults::Value(true));
  }
}

TEST_F(UserDefaultsTest, TheFileIsPrivateToTheUser) {
  UserDefaults defaults(file);
  ASSERT_TRUE(defaults.set(true, QStringLiteral("k")));
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace pictavo
