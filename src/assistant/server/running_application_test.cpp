#include "assistant/server/running_application.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace pictavo {
namespace {

// Started by the test below as a stand-in for the application: this executable, run as an application is,
// living until its input closes.
TEST(RunningApplicationStandIn, DISABLED_LivesUntilItsInputCloses) {
  while (std::fgetc(stdin) != EOF) {
  }
}

std::string accountHome() {
  const passwd* account = ::getpwuid(::getuid());
  return account ? account->pw_dir : "";
}

// HOME set to `home` (unset when none) for the test, put back after.
class ScopedHome {
 public:
  explicit ScopedHome(const std::optional<std::string>& home) {
    if (const char* was = std::getenv("HOME")) was_ = was;
    if (home) ::setenv("HOME", home->c_str(), 1);
    else ::unsetenv("HOME");
  }
  ~ScopedHome() {
    if (was_) ::setenv("HOME", was_->c_str(), 1);
    else ::unsetenv("HOME");
  }

 private:
  std::optional<std::string> was_;
};

// An assistant may start the server without HOME, and the user may start the application so: either side then
// has the account's home folder.
TEST(RunningApplication, IsFoundForTheAccountsHomeWhenEitherSideHasNoHome) {
  const QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  const std::string other = elsewhere.path().toStdString();
  struct Case {
    const char* name;
    std::optional<std::string> serverHome;
    std::optional<std::string> applicationHome;
    bool found;
  } cases[] = {
      {"server without HOME", std::nullopt, accountHome(), true},
      {"application without HOME", accountHome(), std::nullopt, true},
      {"both with the same HOME", other, other, true},
      {"application without HOME, server elsewhere", other, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QProcess application;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("HOME"));
    if (c.applicationHome) environment.insert(QStringLiteral("HOME"), QString::fromStdString(*c.applicationHome));
    application.setProcessEnvironment(environment);
    application.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=RunningApplicationStandIn.*"),
                       QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(application.waitForStarted(10'000));
    {
      const ScopedHome home(c.serverHome);
      EXPECT_EQ(applicationRunsForThisHome(), c.found);
    }
    application.closeWriteChannel();
    EXPECT_TRUE(application.waitForFinished(60'000));
  }
}

}  // namespace
}  // namespace pictavo
