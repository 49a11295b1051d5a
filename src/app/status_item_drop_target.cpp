#include "app/status_item_drop_target.h"

#include "app/open_image.h"
#include "platform/dispatch/dispatch_queue.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeDatabase>

namespace pictavo::StatusItemDropTarget {

QList<QUrl> acceptedURLs(const QMimeData* data) {
  QList<QUrl> accepted;
  for (const QUrl& url : OpenImage::fileURLs(data)) {
    const QString extension = QFileInfo(url.path()).suffix().toLower();
    if (OpenImage::isPicture(url) || OpenImage::isProject(url) || extension == QLatin1StringView("orbeniguide"))
      accepted.push_back(url);
  }
  return accepted;
}

bool accepts(const QDragEnterEvent& event) {
  // A capture dragged out of our own windows is not dropped back into them.
  return event.source() == nullptr && !acceptedURLs(event.mimeData()).isEmpty();
}

bool perform(const QDropEvent& event) {
  if (event.source() != nullptr) return false;
  const QList<QUrl> urls = acceptedURLs(event.mimeData());
  if (urls.isEmpty()) return false;
  MainQueue::async([urls] { OpenImage::openDropped(urls, OpenImage::defaultStore()); });
  return true;
}

}  // namespace pictavo::StatusItemDropTarget
