#include "library/library_actions.h"

#include "capture/store/store_test_support.h"
#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

namespace pictavo {
namespace {

// Another X client reads the clipboard, as a file manager pasting would.
QStringList clipboardFiles() {
  QProcess reader;
  reader.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                         QStringLiteral("text/uri-list"), QStringLiteral("-o")});
  EXPECT_TRUE(processEventsUntil([&] { return reader.state() == QProcess::NotRunning; }));
  QStringList files;
  for (const QString& line : QString::fromUtf8(reader.readAllStandardOutput()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    files << QUrl(line.trimmed()).toLocalFile();
  return files;
}

bool sameBytes(const QString& a, const std::filesystem::path& b) {
  QProcess cmp;
  cmp.start(QStringLiteral("cmp"), {a, QString::fromStdString(b.string())});
  return cmp.waitForFinished() && cmp.exitStatus() == QProcess::NormalExit && cmp.exitCode() == 0;
}

TEST(LibraryPeersTest, CopiedFilesPasteAsTheStoredImages) {
  QTemporaryDir folder;
  CaptureStore store{std::filesystem::path(folder.filePath(QStringLiteral("Captures")).toStdString())};
  UserDefaults defaults{folder.filePath(QStringLiteral("settings.json")).toStdString()};
  AppSettings settings{defaults};
  std::vector<QUuid> ids;
  for (int width : {9, 13}) {
    auto saved = testsupport::writeNow(store, testsupport::documentWith(QSize(width, 7), QSizeF(width, 7)));
    ASSERT_TRUE(saved);
    ids.push_back(saved->id);
  }
  bool done = false;
  LibraryActions::copyAsFiles(
      ids, store, settings, [](const PlatformError& e) { ADD_FAILURE() << e.message().toStdString(); },
      [](const QString&) {}, [&] { done = true; });
  ASSERT_TRUE(processEventsUntil([&] { return done; }));
  const QStringList files = clipboardFiles();
  ASSERT_EQ(files.size(), 2) << files.join(u' ').toStdString();
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(sameBytes(files[i], store.imageURL(ids[i]))) << files[i].toStdString();
}

}  // namespace
}  // namespace pictavo
