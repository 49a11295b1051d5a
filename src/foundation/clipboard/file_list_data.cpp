#include "foundation/clipboard/file_list_data.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace pictavo::FileListData {

QByteArray copiedFiles(const QList<QUrl>& urls) {
  QByteArray list("copy");
  for (const QUrl& url : urls) list += '\n' + url.toEncoded();
  return list;
}

void set(QMimeData& data, const QList<QUrl>& urls) {
  data.setUrls(urls);
  data.setData(copiedFilesType, copiedFiles(urls));
}

bool putOnClipboard(std::unique_ptr<QMimeData> data, const QList<QUrl>& urls) {
  QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
  if (!clipboard) return false;
  clipboard->clear();
  clipboard->setMimeData(data.release());
  const QMimeData* written = clipboard->mimeData();
  return written && written->urls() == urls;
}

}  // namespace pictavo::FileListData
