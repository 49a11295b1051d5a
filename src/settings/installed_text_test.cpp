#include "settings/installed_text.h"

#include "platform/log/log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

QStringList& installedTextLog() {
  static QStringList lines;
  return lines;
}

// A stand-in xdg-open on PATH that writes what it was asked to open.
struct InstalledTextTest : ::testing::Test {
  QTemporaryDir bin;
  QString opened = bin.filePath(QStringLiteral("opened"));
  QByteArray path = qgetenv("PATH");
  QString text = QCoreApplication::applicationDirPath() + QStringLiteral("/privacy-policy.txt");

  InstalledTextTest() {
    QFile script(bin.filePath(QStringLiteral("xdg-open")));
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" > '%1.part' && mv '%1.part' '%1'\n").arg(opened).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("PATH", bin.path().toUtf8() + ':' + path);
    installedTextLog().clear();
    Log::setTestSink([](const QString& line) { installedTextLog() << line; });
  }
  ~InstalledTextTest() override {
    Log::setTestSink(nullptr);
    qputenv("PATH", path);
    QFile::remove(text);
  }
};

TEST_F(InstalledTextTest, OpensTheTextBesideTheExecutableInTheDefaultApplication) {
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_TRUE(InstalledText::open(InstalledText::privacyPolicy));
  QDeadlineTimer deadline(20000);
  while (!QFile::exists(opened) && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  QFile written(opened);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(written.readAll()).trimmed(), text);
}

TEST_F(InstalledTextTest, AMissingTextOpensNothingAndTheLogNamesWhereItWasLookedFor) {
  EXPECT_FALSE(InstalledText::open(InstalledText::licenses));
  EXPECT_FALSE(QFile::exists(opened));
  const QString folder = QCoreApplication::applicationDirPath();
  EXPECT_EQ(installedTextLog().filter(folder + QStringLiteral("/open-source-licenses.txt")).size(), 1)
      << installedTextLog().join('\n').toStdString();
}

}  // namespace
}  // namespace pictavo
