#pragma once

// A folder on a disk that can't be written to (EROFS): the calling test runs again, alone, in a child that sees
// the folder through a read-only bind mount, in user and mount namespaces of its own; nothing outside changes.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace pictavo::testing {

inline constexpr const char* readOnlyFolderVariable = "PICTAVO_TEST_READ_ONLY_FOLDER";

// In the parent: runs the current test in the child with `folder` (which exists) read-only; the child's output
// is the failure when it failed. Skips where namespaces are not allowed.
inline void runWithReadOnlyFolder(const std::filesystem::path& folder) {
  QProcess probe;
  probe.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")});
  if (!probe.waitForFinished(30'000) || probe.exitCode() != 0) GTEST_SKIP_("no user and mount namespaces here");
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const QString name = QStringLiteral("%1.%2").arg(QString::fromUtf8(test->test_suite_name()),
                                                    QString::fromUtf8(test->name()));
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(readOnlyFolderVariable), QString::fromStdString(folder.string()));
  environment.remove(QStringLiteral("PICTAVO_TEST_SHARD"));
  child.setProcessEnvironment(environment);
  const QString self = QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string());
  child.start(QStringLiteral("unshare"),
              {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
               QStringLiteral("mount --bind -o ro \"$1\" \"$1\" && exec \"$0\" --gtest_filter=\"$2\""), self,
               QString::fromStdString(folder.string()), name});
  const bool finished = child.waitForFinished(120'000);
  const QByteArray output = child.readAll();
  EXPECT_TRUE(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
      << output.toStdString();
}

// In the child: the folder that is read-only there. In the parent: runs the calling test in the child, with a
// fresh folder, and answers nothing: the test is then done.
inline std::optional<std::filesystem::path> readOnlyFolder() {
  if (qEnvironmentVariableIsSet(readOnlyFolderVariable))
    return std::filesystem::path(qEnvironmentVariable(readOnlyFolderVariable).toStdString());
  const QTemporaryDir folder;
  runWithReadOnlyFolder(folder.path().toStdString());
  return std::nullopt;
}

}  // namespace pictavo::testing
