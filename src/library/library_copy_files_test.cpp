#include "library/library_actions.h"

#include "capture/store/store_test_support.h"
#include "foundation/clipboard/clipboard_request.h"
#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

namespace pictavo {
namespace {

class LibraryCopyFilesTest : public ::testing::Test {
 protected:
  QUuid saved(int width) {
    auto document = testsupport::documentWith(QSize(width, 8), QSizeF(width, 8));
    auto result = testsupport::writeNow(store, document);
    EXPECT_TRUE(result.has_value());
    return result ? result->id : QUuid();
  }

  static QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir folder;
  CaptureStore store{std::filesystem::path(folder.filePath(QStringLiteral("Captures")).toStdString())};
  UserDefaults defaults{folder.filePath(QStringLiteral("settings.json")).toStdString()};
  AppSettings settings{defaults};
  std::vector<PlatformError> errors;
  QStringList toasts;
  int completions = 0;

  void copy(const std::vector<QUuid>& ids) {
    LibraryActions::copyAsFiles(
        ids, store, settings, [this](const PlatformError& e) { errors.push_back(e); },
        [this](const QString& text) { toasts << text; }, [this] { ++completions; });
  }
};

TEST_F(LibraryCopyFilesTest, TheStoredImagesReachTheClipboardAsFiles) {
  const std::vector<QUuid> ids{saved(10), saved(12)};
  copy(ids);
  ASSERT_TRUE(processEventsUntil([&] { return completions == 1; }));
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(toasts, QStringList{QStringLiteral("Copied 2 files")});
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(data);
  const QList<QUrl> urls = data->urls();
  ASSERT_EQ(urls.size(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(urls[i].toLocalFile().endsWith(QStringLiteral(".png")));
    EXPECT_EQ(contents(urls[i].toLocalFile()),
              contents(QString::fromStdString(store.imageURL(ids[i]).string())));
  }
  EXPECT_TRUE(data->data(QStringLiteral("x-special/gnome-copied-files")).startsWith("copy\nfile://"));
}

TEST_F(LibraryCopyFilesTest, AStaleTicketOrAMissingCaptureStopsTheJob) {
  const QUuid id = saved(10);
  std::int64_t changes = 0;
  ClipboardRequest::setChangeCountSource([&] { return changes; });
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  copy({id, saved(11)});
  ++changes;  // the user copied something else meanwhile
  ASSERT_TRUE(processEventsUntil([&] { return completions == 1; }));
  EXPECT_TRUE(toasts.isEmpty());
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  ClipboardRequest::setChangeCountSource({});

  copy({id, QUuid::createUuid()});
  ASSERT_TRUE(processEventsUntil([&] { return completions == 2; }));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(toasts.isEmpty());

  copy({});
  QCoreApplication::processEvents();
  EXPECT_EQ(completions, 2);
}

TEST_F(LibraryCopyFilesTest, AnImageLinkedOutOfTheHistoryIsNotCopied) {
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  const QString outside = folder.filePath(QStringLiteral("outside.png"));
  const QUuid id = saved(10);
  ASSERT_TRUE(QFile::copy(QString::fromStdString(store.imageURL(id).string()), outside));
  std::filesystem::remove(store.imageURL(id));
  std::filesystem::create_symlink(outside.toStdString(), store.imageURL(id));
  copy({id});
  ASSERT_TRUE(processEventsUntil([&] { return completions == 1; }));
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_TRUE(toasts.isEmpty());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasUrls());
}

}  // namespace
}  // namespace pictavo
