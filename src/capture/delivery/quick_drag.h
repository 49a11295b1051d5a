#pragma once

#include "foundation/errors/platform_error.h"

#include <QByteArray>
#include <QDateTime>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

class QImage;
class QMimeData;
class QPixmap;
class QWidget;

namespace pictavo {

class AppSettings;
class CaptureStore;
struct CaptureEntry;

// Files that leave the application by drag, clipboard or upload: friendly copies in the private drag folder,
// "Orbeni-Drag" under the caches folder, laid out as <capture id>/<fresh UUID>/<name>.<ext>. The store's own
// files are never handed out to be moved. Any thread.
namespace QuickDrag {

inline constexpr double maxAge = 86'400;

std::filesystem::path directory();
// Guards folder creation, removal after a failed copy and the whole sweep.
std::mutex& lock();

// A drag file of the entry, or the store's own file when the entry cannot be read or the copy fails; empty when
// that file is no regular file of the history (a link out, a FIFO), so nothing outside it is handed out.
std::filesystem::path writeFile(const QUuid& id, CaptureStore& store, const AppSettings& settings);
// The same for an entry the caller has read already (a listing's), so its metadata is not read again.
std::filesystem::path writeFile(const CaptureEntry& entry, CaptureStore& store, const AppSettings& settings);
// Copies `source` into a fresh per-drag folder as name.ext; none when that fails (nothing is left behind). A
// clone is tried first. Never a hard link: whoever gets the file may rewrite it in place.
std::optional<std::filesystem::path> copyFile(const std::filesystem::path& source, const QUuid& captureID,
                                              const QString& name, const QString& ext);
// The same with the error of the step that failed (a full disk, a folder that cannot be made).
std::expected<std::filesystem::path, PlatformError> copyFileReporting(const std::filesystem::path& source,
                                                                      const QUuid& captureID, const QString& name,
                                                                      const QString& ext);
// Hands out a movie made for delivery (a rendering of its edit, or the recording itself) as a file of its own in a
// fresh drag folder: copied on a pool thread, as a movie can be gigabytes; a `temporary` rendering is removed
// once copied or failed. `done` runs on that pool thread.
void copyDelivered(const std::filesystem::path& file, bool temporary, const QUuid& captureID, const QString& name,
                   const QString& ext, std::function<void(std::expected<std::filesystem::path, PlatformError>)> done);
// The same, but a copy that fails hands out `file` itself, kept, in place of an error.
void copyDeliveredOrKeep(const std::filesystem::path& file, bool temporary, const QUuid& captureID,
                         const QString& name, const QString& ext, std::function<void(std::filesystem::path)> done);
// The same without copying a byte: a clone, none when the file system cannot make one.
std::optional<std::filesystem::path> cloneFile(const std::filesystem::path& source, const QUuid& captureID,
                                               const QString& name, const QString& ext);
// The same for bytes made in memory (the editor's drag file).
std::optional<std::filesystem::path> writeData(const QByteArray& data, const QUuid& captureID, const QString& name,
                                               const QString& ext);
// What a drag or the clipboard carries for the entries, one list of files: each picture's file written now, each
// recording's cloned; a recording with an edit to render, or one that cannot be cloned, is promised (its render
// and copy start now, and a drop target's request is answered once they are made). None for no entries.
std::unique_ptr<QMimeData> pasteboardWriter(std::span<const QUuid> ids, CaptureStore& store, const AppSettings& settings);
// The same for entries the caller has read already: a drag from a listing reads no metadata on the interface thread.
std::unique_ptr<QMimeData> pasteboardWriter(std::span<const CaptureEntry> entries, CaptureStore& store,
                                            const AppSettings& settings);
std::unique_ptr<QMimeData> pasteboardWriter(const QUuid& id, CaptureStore& store, const AppSettings& settings);
// The size of a drag's picture in points: the image's (the view's when it has no width), at most 220 points on its
// longer side, at least 24 on each.
QSizeF dragImageSize(QSizeF image, QSizeF viewBounds);
// The picture a drag shows: `image` at dragImageSize, at `density` pixels a point (the dragging widget's); a clear
// picture of that size without an image.
QPixmap dragPicture(const QImage& image, QSizeF viewBounds, qreal density);
// Drags `data` out of `source`, offering the copy operation only, with `picture` centred on the pointer; true when
// a target accepted it.
bool drag(QWidget* source, std::unique_ptr<QMimeData> data, const QPixmap& picture);
// Removes per-drag folders older than a day and capture folders left empty; never follows links.
void sweep(const QDateTime& now);

}  // namespace QuickDrag
}  // namespace pictavo
