#pragma once

#include "capture/store/capture_document.h"

#include <QList>
#include <QMimeType>
#include <QString>
#include <QUrl>

#include <expected>
#include <functional>
#include <optional>
#include <vector>

class QMimeData;

namespace pictavo {

class CaptureStore;

// The failures of opening pictures, each with its sentence.
struct OpenImageError {
  enum class Kind { unreadable, missing, clipboardUnreadable };
  Kind kind = Kind::unreadable;
  QString fileName;  // last path component, with its extension

  QString message() const;
  bool operator==(const OpenImageError&) const = default;
};

// Opening's own domain with the case as code, and the sentence.
inline constexpr const char* openImageErrorDomain = "Orbeni.OpenImageError";
PlatformError toPlatformError(const OpenImageError& error);

// Pictures from outside (open panel, links, files handed over, drops, the file manager's entries, the
// clipboard) become imported history items and open in the editor; projects met on the way are imported.
// Main thread only; decoding runs as capture work.
namespace OpenImage {

inline constexpr int maxPictures = 12;
inline constexpr const char* projectType = "application/x-pictavo-project";
using Completion = std::function<void(std::vector<CaptureDocument>)>;

std::optional<QMimeType> contentType(const QUrl& url);
bool isPicture(const QUrl& url);
bool isProject(const QUrl& url);
// An existing regular file (links resolved) that is a picture or a project.
bool canOpen(const QUrl& url);

// Opens the pictures among `urls` and answers the others, in order.
QList<QUrl> openPictures(const QList<QUrl>& urls, CaptureStore& store);
// At most twelve, one after another; a toast says when some were left out.
void openPictureFiles(QList<QUrl> urls, CaptureStore& store, bool openEditor = true, Completion completion = {});
// Off the main thread.
std::expected<CaptureDocument, OpenImageError> loadPicture(const QUrl& file, const QString& title);
// A file named by a link: `missing` or `unreadable` when it cannot be opened.
void openFile(const QUrl& url, CaptureStore& store, bool openEditor = true, Completion completion = {});
void showOpenPanel(CaptureStore& store);
// What the panel does with the chosen files: pictures open, projects are imported, anything else is ignored.
void openChosen(const QList<QUrl>& urls, CaptureStore& store);
// The clipboard, read and decoded off the interface thread: file URLs win over picture data; none of either shows
// "No image on the clipboard".
void openClipboard(CaptureStore& store, bool openEditor = true, Completion completion = {});
// The same for data in this process, copied now.
void openClipboard(const QMimeData* data, CaptureStore& store, bool openEditor = true, Completion completion = {});
void openDropped(const QList<QUrl>& urls, CaptureStore& store);

// On X11, the clipboard is read on a connection of its own, off the interface thread: a slow or hung owner holds
// up only that read. Elsewhere it is read as Qt reads it.
void installClipboardReader();

// The local files a clipboard or drag names ("text/uri-list", else "x-special/gnome-copied-files").
QList<QUrl> fileURLs(const QMimeData* data);

CaptureStore& defaultStore();

}  // namespace OpenImage
}  // namespace pictavo
