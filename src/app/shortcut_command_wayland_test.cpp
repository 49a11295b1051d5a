// On a Wayland desktop the desktop holds the keys: sway runs the command the application shows for an action,
// and the running application performs it.
#include "app/built_application.h"
#include "app/shortcut_command.h"
#include "app/single_instance.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>

namespace pictavo {
namespace {

using testsupport::eventually;

bool run(const QString& program, const QStringList& arguments, QString* output = nullptr) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  const bool finished = process.waitForFinished(30'000);
  if (output) *output = QString::fromLocal8Bit(process.readAll());
  return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

TEST(ShortcutCommandWaylandTest, SwayRunsTheShownBindsymLineAndTheRunningApplicationPerformsTheAction) {
  const QString application = testsupport::builtApplication();
  ASSERT_FALSE(application.isEmpty()) << "the Pictavo executable is not built";

  QProcess running;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("PICTAVO_LOG_STDERR"), QStringLiteral("1"));
  running.setProcessEnvironment(environment);
  running.setProcessChannelMode(QProcess::MergedChannels);
  running.start(application, {QStringLiteral("--autostart")});
  ASSERT_TRUE(running.waitForStarted(30'000));
  QString log;
  const auto logged = [&](const QString& text) {
    running.waitForReadyRead(50);
    log += QString::fromLocal8Bit(running.readAll());
    return log.contains(text);
  };
  ASSERT_TRUE(eventually([] { return std::filesystem::exists(SingleInstance::socketPath()); })) << log.toStdString();

  // The line the application shows for Record Steps (not part of this build: performing it says so).
  const std::optional<KeyCombo> keys = defaultShortcut(AppAction::recordSteps);
  ASSERT_TRUE(keys);
  const std::optional<QString> line = ShortcutCommand::bindsym(*keys, AppAction::recordSteps, application);
  ASSERT_TRUE(line);
  ASSERT_EQ(line->section(u' ', 1, 1), QStringLiteral("Alt+Mod4+r"));
  QString output;
  ASSERT_TRUE(run(QStringLiteral("swaymsg"), {*line}, &output)) << output.toStdString();

  ASSERT_TRUE(run(QStringLiteral("wtype"), {QStringLiteral("-M"), QStringLiteral("alt"), QStringLiteral("-M"),
                                            QStringLiteral("logo"), QStringLiteral("r"), QStringLiteral("-m"),
                                            QStringLiteral("logo"), QStringLiteral("-m"), QStringLiteral("alt")},
                  &output))
      << output.toStdString();
  EXPECT_TRUE(eventually([&] { return logged(QStringLiteral("not available in this build: Record Steps")); },
                         std::chrono::seconds(30)))
      << log.toStdString();
  EXPECT_EQ(running.state(), QProcess::Running) << log.toStdString();

  running.terminate();
  if (!running.waitForFinished(10'000)) running.kill();
  running.waitForFinished(5'000);
}

}  // namespace
}  // namespace pictavo
