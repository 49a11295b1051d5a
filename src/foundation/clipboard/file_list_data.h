#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

class QMimeData;

namespace pictavo {

// Files on the clipboard or in a drag, as file managers read them: the URI list, and GNOME's list of copied
// files, "copy" (never "cut", so the sources stay) and one URL a line.
namespace FileListData {

inline const QString copiedFilesType = QStringLiteral("x-special/gnome-copied-files");

QByteArray copiedFiles(const QList<QUrl>& urls);
// `data` names `urls` in both forms.
void set(QMimeData& data, const QList<QUrl>& urls);
// Replaces what the clipboard holds with `data`; false when the clipboard does not then name `urls`.
bool putOnClipboard(std::unique_ptr<QMimeData> data, const QList<QUrl>& urls);

}  // namespace FileListData
}  // namespace pictavo
