#include "foundation/clipboard/file_list_data.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// Two files as file managers paste them: the URI list, and GNOME's list that copies, never moves.
TEST(FileListData, TwoFilesReachTheClipboardInBothForms) {
  const QList<QUrl> urls{QUrl::fromLocalFile(QStringLiteral("/tmp/a b.mp4")), QUrl::fromLocalFile(QStringLiteral("/tmp/c.png"))};
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  auto data = std::make_unique<QMimeData>();
  FileListData::set(*data, urls);
  ASSERT_TRUE(FileListData::putOnClipboard(std::move(data), urls));
  const QMimeData* held = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->urls(), urls);
  EXPECT_EQ(held->data(FileListData::copiedFilesType), QByteArray("copy\nfile:///tmp/a%20b.mp4\nfile:///tmp/c.png"));
  EXPECT_NE(held->text(), QStringLiteral("before")) << "what was there before is gone";
}

}  // namespace
}  // namespace pictavo
