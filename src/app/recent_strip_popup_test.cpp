#include "app/recent_strip_popup.h"

#include "app/recent_strip_view.h"
#include "app/shell_services.h"
#include "app/status_bar_controller.h"
#include "capture/store/capture_index.h"
#include "platform/testing/event_loop.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMimeData>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// A fresh install: nothing in the history, and the tray icon takes no drops. The tray menu still offers the
// recent-captures window, which shows where to drop and opens what is dropped on it.
TEST(RecentStripPopupTest, WithAnEmptyHistoryTheWindowOpensAndTakesDroppedFiles) {
  std::vector<QUuid> editors;
  QStringList imported;
  ShellServices::shared().openEditor = [&](const QUuid& id) { editors.push_back(id); };
  ShellServices::shared().importProject = [&](const QString& path) { imported << QFileInfo(path).fileName(); };
  CaptureIndex::shared()->entries();
  ASSERT_TRUE(processEventsUntil([] { return CaptureIndex::shared()->isLoaded(); }));

  StatusBarController controller;
  controller.install([] {});
  Q_EMIT controller.menu()->aboutToShow();
  auto* item = controller.menu()->findChild<QAction*>(QStringLiteral("menu.recentCaptures"));
  ASSERT_NE(item, nullptr);
  item->trigger();
  RecentStripPopup* popup = controller.stripPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->isVisible());
  EXPECT_TRUE(popup->strip()->entries().empty());
  EXPECT_EQ(popup->strip()->accessibleDescription(), RecentStripView::dropHint());

  const QDir folder(QDir::home().filePath(QStringLiteral("dropped")));
  QDir().mkpath(folder.path());
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(folder.filePath(QStringLiteral("shot.png")), "PNG"));
  for (const auto& [name, bytes] : {std::pair("notes.txt", "hello"), std::pair("Plan.ORBENI", "{}")}) {
    QFile file(folder.filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  const struct {
    const char* file;
    bool accepted;
    std::size_t editors;
    QStringList imported;
  } cases[] = {
      {"shot.png", true, 1, {}},
      {"notes.txt", false, 1, {}},
      {"Plan.ORBENI", true, 1, {QStringLiteral("Plan.ORBENI")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(folder.filePath(QString::fromUtf8(c.file)))});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(popup, &enter);
    EXPECT_EQ(enter.isAccepted(), c.accepted);
    EXPECT_EQ(popup->isHighlighted(), c.accepted);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(popup, &drop);
    EXPECT_EQ(drop.isAccepted(), c.accepted);
    EXPECT_TRUE(processEventsUntil([&] { return editors.size() == c.editors && imported == c.imported; }));
  }
  EXPECT_EQ(editors.size(), 1u);
  popup->close();
  ShellServices::shared() = ShellServices{};
}

}  // namespace
}  // namespace pictavo
