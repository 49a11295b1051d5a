#include "phone/adb_runner.h"

#include "phone/phone_test_tools.h"
#include "phone/tool_process.h"
#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

#include <csignal>

namespace pictavo::testing {
namespace {

QProcessEnvironment environmentOf(std::initializer_list<std::pair<const char*, QString>> values) {
  QProcessEnvironment environment;
  for (const auto& [name, value] : values) environment.insert(QString::fromLatin1(name), value);
  return environment;
}

TEST(AdbLookup, CandidatesFollowTheSdkVariablesThenTheSearchPathThenTheInstallFolders) {
  struct Case {
    QProcessEnvironment environment;
    QStringList expected;
  };
  const QStringList installed = {QStringLiteral("/h/Android/Sdk/platform-tools/adb"),
                                 QStringLiteral("/usr/lib/android-sdk/platform-tools/adb")};
  const Case cases[] = {
      {environmentOf({{"ANDROID_HOME", QString()}, {"ANDROID_SDK_ROOT", "/sdk/"}, {"HOME", "/h"}}),
       QStringList{"/sdk/platform-tools/adb"} + installed},
      {environmentOf({{"ANDROID_HOME", "/a"}, {"ANDROID_SDK_ROOT", "/b"}, {"PATH", "/a::/b:"}, {"HOME", "/h"}}),
       QStringList{"/a/platform-tools/adb", "/b/platform-tools/adb", "/a/adb", "/b/adb"} + installed},
  };
  for (const Case& c : cases) EXPECT_EQ(ProcessAdbRunner::adbCandidates(c.environment), c.expected);
  // Without HOME the system's home folder is used.
  EXPECT_EQ(ProcessAdbRunner::adbCandidates(QProcessEnvironment()).first(),
            QDir::homePath() + QStringLiteral("/Android/Sdk/platform-tools/adb"));
}

TEST(AdbLookup, PassesOverFoldersWithoutAnExecutableAdb) {
  FakeTools sdk;
  FakeTools path;
  QDir(sdk.folder.path()).mkpath(QStringLiteral("platform-tools"));
  QFile plain(sdk.path(QStringLiteral("platform-tools/adb")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));  // there, but not executable
  plain.close();
  path.write(QStringLiteral("adb"), QString());
  ProcessAdbRunner runner(environmentOf({{"ANDROID_HOME", sdk.folder.path()}, {"PATH", path.folder.path()}}));
  EXPECT_EQ(runner.adbPath(), path.path(QStringLiteral("adb")));
  EXPECT_FALSE(ProcessAdbRunner(environmentOf({{"PATH", sdk.folder.path()}, {"HOME", sdk.folder.path()}})).adbPath());
}

class AdbRun : public ::testing::Test {
 protected:
  FakeTools tools;

  std::expected<QByteArray, AdbError> run(const QString& body, double timeout = 20,
                                          std::size_t maxBytes = phoneScreenshotLimit) {
    tools.write(QStringLiteral("adb"), body);
    ProcessAdbRunner runner(tools.environment());
    std::optional<std::expected<QByteArray, AdbError>> result;
    runner.run({QStringLiteral("devices"), QStringLiteral("-l")}, timeout, maxBytes,
               [&](std::expected<QByteArray, AdbError> r) { result = std::move(r); });
    EXPECT_TRUE(processEventsUntil([&] { return result.has_value(); }));
    return result.value_or(std::unexpected(AdbError::failed(QStringLiteral("no answer"))));
  }
};

TEST_F(AdbRun, MapsTheExitStatusAndStandardError) {
  struct Case {
    const char* body;
    std::expected<QByteArray, AdbError> expected;
  };
  const Case cases[] = {
      {"echo 'error: device unauthorized.' >&2; exit 1",
       std::unexpected(AdbError::failed(QStringLiteral("error: device unauthorized.")))},
      {"printf '  \\n' >&2; exit 1", std::unexpected(AdbError::failed(QStringLiteral("adb stopped with an error.")))},
      {"printf '\\377\\376' >&2; exit 3",
       std::unexpected(AdbError::failed(QStringLiteral("adb stopped with an error.")))},
      {"echo warning >&2; printf 'List of devices attached\\n'", QByteArray("List of devices attached\n")},
  };
  for (const Case& c : cases) EXPECT_EQ(run(QString::fromUtf8(c.body)), c.expected) << c.body;
  EXPECT_EQ(tools.calls(QStringLiteral("adb")).first(), QStringLiteral("devices -l"));
}

TEST_F(AdbRun, LargeOutputIsReadWhileTheChildRuns) {
  const auto result = run(QStringLiteral("head -c 3000000 /dev/zero"));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->size(), 3000000);
}

TEST_F(AdbRun, AChildPrintingPastWhatItsAnswerCanHoldIsEndedAtOnce) {
  const QString pidFile = tools.path(QStringLiteral("pid"));
  // Either output floods; the time limit is far away, so only the cap can end it.
  for (const char* flood : {"yes 'R58M1 device'", "yes 'error' >&2"}) {
    const auto result = run(QStringLiteral("echo $$ > '%1'; %2").arg(pidFile, QString::fromLatin1(flood)), 600,
                            toolTextLimit);
    ASSERT_FALSE(result) << flood;
    EXPECT_EQ(result.error().description(), QStringLiteral("adb sent far more than expected and was stopped."));
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_NE(::kill(file.readAll().trimmed().toInt(), 0), 0) << flood;  // ended and reaped
  }
  // An answer of exactly the cap is whole.
  EXPECT_EQ(run(QStringLiteral("head -c %1 /dev/zero").arg(toolTextLimit), 20, toolTextLimit)->size(),
            qsizetype(toolTextLimit));
}

TEST_F(AdbRun, AChildPastItsDeadlineIsEndedAndReaped) {
  const QString pidFile = tools.path(QStringLiteral("pid"));
  // Ignores SIGTERM, so only SIGKILL ends it.
  const auto result =
      run(QStringLiteral("echo $$ > '%1'; trap '' TERM; while :; do sleep 0.05; done").arg(pidFile), 0.5);
  EXPECT_EQ(result, std::unexpected(AdbError{AdbError::Kind::timedOut, {}}));
  EXPECT_EQ((AdbError{AdbError::Kind::timedOut, {}}.description()), QStringLiteral("The phone didn't answer in time."));
  QFile file(pidFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const pid_t pid = file.readAll().trimmed().toInt();
  // Reaped, not a zombie: the process id no longer exists.
  EXPECT_NE(::kill(pid, 0), 0);
}

TEST_F(AdbRun, ADescendantHoldingThePipesDoesNotHoldTheAnswer) {
  const QString pidFile = tools.path(QStringLiteral("server"));
  // Like adb starting its server: the server keeps standard output and error open.
  const auto result = run(QStringLiteral("sleep 60 & echo $! > '%1'; echo listed").arg(pidFile), 20);
  QFile file(pidFile);
  if (file.open(QIODevice::ReadOnly)) ::kill(file.readAll().trimmed().toInt(), SIGKILL);
  EXPECT_EQ(result, QByteArray("listed\n"));
}

TEST(AdbRunner, WithoutAdbFailsAtOnceAndStartsNothing) {
  FakeTools empty;
  ProcessAdbRunner runner(empty.environment());
  std::optional<std::expected<QByteArray, AdbError>> result;
  runner.run({QStringLiteral("devices")}, 10, toolTextLimit,
             [&](std::expected<QByteArray, AdbError> r) { result = std::move(r); });
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->error().description(), QStringLiteral("adb isn't installed."));
  EXPECT_EQ(runner.start({QStringLiteral("shell")}, nullptr).error().kind, AdbError::Kind::missing);
}

TEST(AdbRunner, AStartedCommandRunsUntilInterrupted) {
  FakeTools tools;
  tools.write(QStringLiteral("adb"), QStringLiteral("trap 'exit 130' INT; while :; do sleep 0.05; done"));
  ProcessAdbRunner runner(tools.environment());
  std::optional<int> status;
  auto task = runner.start({QStringLiteral("shell"), QStringLiteral("screenrecord")}, [&](int s) { status = s; });
  ASSERT_TRUE(task);
  EXPECT_TRUE((*task)->isRunning());
  ASSERT_TRUE(processEventsUntil([&] { return tools.calls(QStringLiteral("adb")).size() == 1; }));
  (*task)->interrupt();
  ASSERT_TRUE(processEventsUntil([&] { return status.has_value(); }));
  EXPECT_EQ(*status, 130);
  EXPECT_FALSE((*task)->isRunning());
}

}  // namespace
}  // namespace pictavo::testing
