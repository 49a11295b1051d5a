#include "app/built_application.h"
#include "app/single_instance.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/source_path.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace pictavo {
namespace {

QString resource(const char* name) {
  return QString::fromStdString((testsupport::sourceFolder(__FILE__) / "resources" / name).string());
}

struct ToolRun {
  int status = -1;
  QString output;
};

ToolRun runTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForFinished(60'000)) return {};
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromLocal8Bit(process.readAll())};
}

QString dataHome() { return QString::fromLocal8Bit(std::getenv("XDG_DATA_HOME")); }

TEST(DesktopIntegrationTest, TheDesktopFileValidates) {
  const ToolRun result = runTool(QStringLiteral("desktop-file-validate"), {resource("pictavo.desktop")});
  EXPECT_EQ(result.status, 0) << result.output.toStdString();
  EXPECT_TRUE(result.output.trimmed().isEmpty()) << result.output.toStdString();
}

TEST(DesktopIntegrationTest, TheMimeDatabaseLearnsOurFileTypes) {
  const QString mime = dataHome() + QStringLiteral("/mime");
  ASSERT_TRUE(QDir().mkpath(mime + QStringLiteral("/packages")));
  ASSERT_TRUE(QFile::copy(resource("pictavo-mime.xml"), mime + QStringLiteral("/packages/pictavo.xml")));
  const ToolRun result = runTool(QStringLiteral("update-mime-database"), {mime});
  ASSERT_EQ(result.status, 0) << result.output.toStdString();
  QFile globs(mime + QStringLiteral("/globs2"));
  ASSERT_TRUE(globs.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(globs.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("application/x-pictavo-project:*.orbeni")));
  EXPECT_TRUE(text.contains(QStringLiteral("application/x-pictavo-guide:*.orbeniguide")));
  EXPECT_TRUE(text.contains(QStringLiteral("application/x-pictavo-preset:*.pictavopreset")));
}

TEST(DesktopIntegrationTest, XdgOpenOfALinkReachesTheRunningApplication) {
  const QString application = testsupport::builtApplication();
  if (application.isEmpty()) GTEST_SKIP() << "the Pictavo executable is not built";

  // Install the desktop file for this user, pointing at the built executable.
  const QString applications = dataHome() + QStringLiteral("/applications");
  ASSERT_TRUE(QDir().mkpath(applications));
  QFile source(resource("pictavo.desktop"));
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  QString desktop = QString::fromUtf8(source.readAll());
  // Named through a link in the runtime folder: xdg-open cannot start a quoted program, and a checkout's folder
  // may hold a space.
  const QString program = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/Pictavo");
  ASSERT_TRUE(QFile::link(application, program));
  desktop.replace(QStringLiteral("Exec=Pictavo %U"), QStringLiteral("Exec=%1 %U").arg(program));
  QFile installed(applications + QStringLiteral("/pictavo.desktop"));
  ASSERT_TRUE(installed.open(QIODevice::WriteOnly));
  installed.write(desktop.toUtf8());
  installed.close();
  ASSERT_EQ(runTool(QStringLiteral("xdg-mime"), {"default", "pictavo.desktop", "x-scheme-handler/pictavo"}).status, 0);

  // This process plays the running application.
  std::unique_ptr<SingleInstance> running = SingleInstance::acquire();
  ASSERT_TRUE(running);
  ASSERT_TRUE(running->listen());
  QList<QUrl> received;
  QObject::connect(running.get(), &SingleInstance::requested, [&](const QList<QUrl>& urls) { received = urls; });

  QProcess opener;
  opener.setProcessChannelMode(QProcess::MergedChannels);
  opener.start(QStringLiteral("xdg-open"), {QStringLiteral("pictavo://capture?mode=area&then=copy")});
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!received.isEmpty()) loop.quit();
  });
  poll.start(20);
  QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
  loop.exec();
  opener.waitForFinished(30'000);
  ASSERT_EQ(received.size(), 1) << QString::fromLocal8Bit(opener.readAll()).toStdString();
  EXPECT_EQ(received.front(), QUrl(QStringLiteral("pictavo://capture?mode=area&then=copy")));
}

}  // namespace
}  // namespace pictavo
