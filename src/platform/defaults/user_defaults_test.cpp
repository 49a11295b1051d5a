#include "platform/defaults/user_defaults.h"

#include "platform/paths/app_paths.h"

#include <QDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace pictavo {
namespace {

namespace fs = std::filesystem;

class UserDefaultsTest : public ::testing::Test {
 protected:
  fs::path file = AppPaths::configFolder() / "settings.json";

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

TEST_F(UserDefaultsTest, TheFileIsPrivateToTheUser) {
  UserDefaults defaults(file);
  ASSERT_TRUE(defaults.set(true, QStringLiteral("k")));
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace pictavo
