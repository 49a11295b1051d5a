#include "foundation/clipboard/file_list_data.h"

#include "foundation/clipboard/clipboard_hand_over.h"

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
  const bool names = data && data->urls() == urls;
  return ClipboardHandOver::put(data.release()) && names;
}

}  // namespace pictavo::FileListData
