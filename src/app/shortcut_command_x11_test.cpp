// "Pictavo --shortcut <action>" run as a desktop's key binding would run it, beside the built application.
#include "app/built_application.h"
#include "app/single_instance.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

namespace pictavo {
namespace {

using testsupport::eventually;
using testsupport::windowNamed;

// Recording steps puts its hint on screen, which is what tells that the action ran.
const QString notAvailable = QStringLiteral("Click anywhere to record a step");

class ShortcutCommandX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    application = testsupport::builtApplication();
    ASSERT_FALSE(application.isEmpty()) << "the Pictavo executable is not built";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PICTAVO_LOG_STDERR"), QStringLiteral("1"));
    running.setProcessEnvironment(environment);
    running.setProcessChannelMode(QProcess::MergedChannels);
  }
  void TearDown() override {
    if (running.state() == QProcess::NotRunning) return;
    running.terminate();
    if (!running.waitForFinished(10'000)) running.kill();
    running.waitForFinished(5'000);
  }
  std::string output() {
    // No event loop runs here: the pipe is read only while waiting on it.
    running.waitForReadyRead(50);
    log += QString::fromLocal8Bit(running.readAll());
    return log.toStdString();
  }
  // The running application said it started recording steps.
  bool performedRecordSteps() {
    output();
    return log.contains(QStringLiteral("step recording started"));
  }

  struct Result {
    int exitCode = -1;
    QString output;
  };
  Result run(const QStringList& arguments) {
    QProcess command;
    command.setProcessChannelMode(QProcess::MergedChannels);
    command.start(application, arguments);
    EXPECT_TRUE(command.waitForFinished(60'000));
    return {command.exitCode(), QString::fromLocal8Bit(command.readAll())};
  }

  QString application;
  QProcess running;
  QString log;
};

TEST_F(ShortcutCommandX11Test, TheRunningApplicationPerformsTheActionAndRefusesAnythingElse) {
  running.start(application, {QStringLiteral("--autostart")});
  ASSERT_TRUE(running.waitForStarted(30'000));
  ASSERT_TRUE(eventually([] { return std::filesystem::exists(SingleInstance::socketPath()); })) << output();
  ASSERT_FALSE(windowNamed(notAvailable)) << "a quiet launch shows nothing";

  // A link where the action belongs is refused before anything reaches the running application.
  for (const QStringList& arguments : {QStringList{"--shortcut", "pictavo://record"}, QStringList{"--shortcut"},
                                       QStringList{"--shortcut", "recordSteps", "--shortcut", "recordSteps"}}) {
    const Result refused = run(arguments);
    EXPECT_NE(refused.exitCode, 0) << refused.output.toStdString();
    EXPECT_TRUE(refused.output.contains(QStringLiteral("--shortcut"))) << refused.output.toStdString();
  }
  QThread::msleep(1000);
  EXPECT_FALSE(windowNamed(notAvailable)) << output();
  EXPECT_FALSE(performedRecordSteps());

  const Result handed = run({QStringLiteral("--shortcut"), QStringLiteral("recordSteps")});
  EXPECT_EQ(handed.exitCode, 0) << handed.output.toStdString();
  EXPECT_TRUE(eventually([] { return windowNamed(notAvailable); }, std::chrono::seconds(30))) << output();
  EXPECT_TRUE(eventually([&] { return performedRecordSteps(); }, std::chrono::seconds(10))) << output();
  EXPECT_EQ(running.state(), QProcess::Running) << output();
}

TEST_F(ShortcutCommandX11Test, WithNoRunningApplicationItStartsOneQuietlyAndPerformsTheAction) {
  running.start(application, {QStringLiteral("--shortcut"), QStringLiteral("recordSteps")});
  ASSERT_TRUE(running.waitForStarted(30'000));
  EXPECT_TRUE(eventually([&] { return performedRecordSteps(); }, std::chrono::seconds(60))) << output();
  // The toast is mapped a moment after the action is logged.
  EXPECT_TRUE(eventually([] { return windowNamed(notAvailable); }, std::chrono::seconds(30))) << output();
  // It keeps running, in the tray, as a launched application does.
  QThread::msleep(500);
  EXPECT_EQ(running.state(), QProcess::Running) << output();
  EXPECT_TRUE(std::filesystem::exists(SingleInstance::socketPath()));
}

}  // namespace
}  // namespace pictavo
