#include "settings/relaunch.h"

#include "platform/testing/event_loop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// The script runs under the system's /bin/sh (dash on Debian). The stand-in executable writes whether the
// process it waited for was still alive when it started.
TEST(RelaunchTest, TheScriptStartsTheExecutableOnlyOnceTheOldProcessHasEnded) {
  QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/relaunch XXXXXX"));  // a space in the path
  ASSERT_TRUE(folder.isValid());
  QProcess sleeper;
  sleeper.start(QStringLiteral("sleep"), {QStringLiteral("1")});
  ASSERT_TRUE(sleeper.waitForStarted());
  const QString marker = folder.filePath(QStringLiteral("started"));
  const QString executable = folder.filePath(QStringLiteral("Pictavo again"));
  QFile script(executable);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(QStringLiteral("#!/bin/sh\nif kill -0 %1 2>/dev/null; then echo alive; else echo gone; fi > '%2'\n")
                   .arg(sleeper.processId())
                   .arg(marker)
                   .toUtf8());
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  ASSERT_TRUE(startRelaunchScript(executable, sleeper.processId()));
  EXPECT_FALSE(QFile::exists(marker));
  ASSERT_TRUE(sleeper.waitForFinished(10000));
  ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(marker) && QFileInfo(marker).size() > 0; }, std::chrono::seconds(10)));
  QFile written(marker);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll().trimmed(), QByteArray("gone"));
}

}  // namespace
}  // namespace pictavo
