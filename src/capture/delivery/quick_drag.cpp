#include "capture/delivery/quick_drag.h"

#include "capture/delivery/recording_file_promise.h"
#include "capture/store/capture_store.h"
#include "capture/store/history_files.h"
#include "capture/store/recording_actions.h"
#include "foundation/files/file_naming.h"
#include "foundation/settings/app_settings.h"
#include "imagelib/bridge/image_compressor.h"
#include "imagelib/bridge/webp_encoder.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/files/file_ops.h"
#include "platform/paths/app_paths.h"

#include <QDrag>
#include <QImage>
#include <QPixmap>
#include <QMimeData>
#include <QPainter>
#include <QThreadPool>
#include <QUrl>

#include <limits>

#include <sys/stat.h>

namespace pictavo::QuickDrag {
namespace {

QString upperID(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// A fresh per-drag folder under the capture's folder, made under the lock.
std::optional<std::filesystem::path> makeDragFolder(const QUuid& captureID) {
  const auto root = directory();
  const auto folder = root / upperID(captureID).toStdString() / upperID(QUuid::createUuid()).toStdString();
  std::scoped_lock guard(lock());
  if (!AppPaths::ensurePrivateFolder(root)) return std::nullopt;
  std::error_code failed;
  std::filesystem::create_directories(folder, failed);
  // The capture folder must be a real folder of ours, not a link planted inside.
  if (failed || !AppPaths::ensurePrivateFolder(folder.parent_path())) return std::nullopt;
  return folder;
}

void removeFolderLocked(const std::filesystem::path& folder) {
  std::scoped_lock guard(lock());
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// The source is opened as a history file (neither it nor its folder followed as a link, regular files only) and
// that very file is cloned or copied: nothing a link points to is handed out in its name.
bool placeFile(const std::filesystem::path& source, const std::filesystem::path& target, bool mayCopy) {
  const auto from = HistoryFiles::open(source, std::numeric_limits<std::uint64_t>::max());
  if (!from) return false;
  if (FileOps::cloneFile(from->get(), target)) return true;
  if (!mayCopy) return false;
  const auto to = FileOps::createExclusive(target);
  if (!to) return false;
  const HistoryFiles::Descriptor written(*to);
  if (FileOps::copyContents(from->get(), written.get(), source, target)) return true;
  ::unlink(target.c_str());
  return false;
}

std::filesystem::path fileIn(const std::filesystem::path& folder, const QString& name, const QString& ext) {
  return folder / (ext.isEmpty() ? name : name + QLatin1Char('.') + ext).toStdString();
}

// Seconds since the path's last content change, without following a link; none when unreadable.
std::optional<QDateTime> modified(const std::filesystem::path& path, bool& isFolder) {
  struct stat facts {};
  if (::lstat(path.c_str(), &facts) != 0) return std::nullopt;
  isFolder = S_ISDIR(facts.st_mode);
  return QDateTime::fromMSecsSinceEpoch(std::int64_t(facts.st_mtim.tv_sec) * 1000 + facts.st_mtim.tv_nsec / 1'000'000,
                                        Qt::UTC);
}

bool isOld(const QDateTime& date, const QDateTime& now) { return date.msecsTo(now) > maxAge * 1000; }

void sweepCaptureFolder(const std::filesystem::path& capture, const QDateTime& now) {
  bool captureIsFolder = false;
  const auto captureDate = modified(capture, captureIsFolder);
  if (!captureIsFolder) return;  // a plain file or a link stays
  std::error_code failed;
  std::filesystem::directory_iterator children(capture, failed);
  if (failed) return;
  const QDateTime fallback = captureDate.value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
  for (const auto& child : children) {
    bool childIsFolder = false;
    const auto childDate = modified(child.path(), childIsFolder);
    const QDateTime age = childIsFolder ? childDate.value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)) : fallback;
    std::error_code ignored;
    // remove_all removes a link itself, never what it points to.
    if (isOld(age, now)) std::filesystem::remove_all(child.path(), ignored);
  }
  std::error_code ignored;
  if (std::filesystem::is_empty(capture, ignored) && !ignored) std::filesystem::remove(capture, ignored);
}

}  // namespace

std::filesystem::path directory() { return AppPaths::caches() / "Orbeni-Drag"; }

std::mutex& lock() {
  static std::mutex mutex;
  return mutex;
}

std::optional<std::filesystem::path> cloneFile(const std::filesystem::path& source, const QUuid& captureID,
                                               const QString& name, const QString& ext) {
  const auto folder = makeDragFolder(captureID);
  if (!folder) return std::nullopt;
  const auto target = fileIn(*folder, name, ext);
  if (placeFile(source, target, false)) return target;
  removeFolderLocked(*folder);
  return std::nullopt;
}

std::optional<std::filesystem::path> copyFile(const std::filesystem::path& source, const QUuid& captureID,
                                              const QString& name, const QString& ext) {
  const auto folder = makeDragFolder(captureID);
  if (!folder) return std::nullopt;
  const auto target = fileIn(*folder, name, ext);
  // A shared-extent clone costs nothing; otherwise the bytes are copied.
  if (placeFile(source, target, true)) return target;
  removeFolderLocked(*folder);
  return std::nullopt;
}

std::expected<std::filesystem::path, PlatformError> copyFileReporting(const std::filesystem::path& source,
                                                                      const QUuid& captureID, const QString& name,
                                                                      const QString& ext) {
  errno = 0;
  if (auto copied = copyFile(source, captureID, name, ext)) return *copied;
  return std::unexpected(PlatformError::posix(errno ? errno : EIO, directory()));
}

namespace {

// The one pool job of a delivered movie: the copy, then a temporary rendering removed, unless a failed copy hands
// the rendering out itself.
void copyDeliveredOnPool(const std::filesystem::path& file, bool temporary, bool keepOnFailure, const QUuid& captureID,
                         const QString& name, const QString& ext,
                         std::function<void(std::expected<std::filesystem::path, PlatformError>)> done) {
  QThreadPool::globalInstance()->start([file, temporary, keepOnFailure, captureID, name, ext, done = std::move(done)] {
    auto copied = copyFileReporting(file, captureID, name, ext);
    if (temporary && (copied || !keepOnFailure)) {
      std::error_code ignored;
      std::filesystem::remove(file, ignored);
    }
    done(std::move(copied));
  });
}

}  // namespace

void copyDelivered(const std::filesystem::path& file, bool temporary, const QUuid& captureID, const QString& name,
                   const QString& ext, std::function<void(std::expected<std::filesystem::path, PlatformError>)> done) {
  copyDeliveredOnPool(file, temporary, false, captureID, name, ext, std::move(done));
}

void copyDeliveredOrKeep(const std::filesystem::path& file, bool temporary, const QUuid& captureID,
                         const QString& name, const QString& ext, std::function<void(std::filesystem::path)> done) {
  copyDeliveredOnPool(file, temporary, true, captureID, name, ext,
                      [file, done = std::move(done)](std::expected<std::filesystem::path, PlatformError> copied) {
                        done(copied.value_or(file));
                      });
}

std::optional<std::filesystem::path> writeData(const QByteArray& data, const QUuid& captureID, const QString& name,
                                               const QString& ext) {
  const auto folder = makeDragFolder(captureID);
  if (!folder) return std::nullopt;
  const auto target = fileIn(*folder, name, ext);
  if (!FileOps::writeAtomically(target, std::span(reinterpret_cast<const std::byte*>(data.constData()), data.size()))) {
    removeFolderLocked(*folder);
    return std::nullopt;
  }
  return target;
}

std::filesystem::path writeFile(const QUuid& id, CaptureStore& store, const AppSettings& settings) {
  if (const auto entry = store.entry(id)) return writeFile(*entry, store, settings);
  const auto stored = store.fileURL(id);
  return HistoryFiles::isRegularFile(stored) ? stored : std::filesystem::path();
}

std::filesystem::path writeFile(const CaptureEntry& given, CaptureStore& store, const AppSettings& settings) {
  const CaptureEntry* entry = &given;
  const QUuid& id = entry->id;
  const auto stored = store.fileURL(*entry);
  const auto source = HistoryFiles::isRegularFile(stored) ? stored : std::filesystem::path();
  if (source.empty()) return source;
  const QString name = entry->isRecording()
                           ? RecordingActions::fileName(*entry, settings)
                           : FileNaming::render(settings.filenameTemplate(), entry->createdAt,
                                                entry->sourceApp.value_or(QString()), entry->title,
                                                QSizeF(double(entry->pixelWidth), double(entry->pixelHeight)), std::nullopt);
  QString ext = QString::fromStdString(source.extension().string());
  if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
  const auto target = copyFile(source, id, name, ext);
  if (!target) return source;
  if (entry->isRecording()) return *target;
  const auto compression = CompressionSettings::imageCompression(settings);
  if (!settings.convertToSRGB()) {
    ImageCompressor::compressFile(*target, compression);
    return *target;
  }
  // An sRGB picture keeps its bytes; another colour space is converted first.
  auto convert = [file = *target, compression] {
    convertPNGFileToSRGB(file);
    if (compression) ImageCompressor::rewriteFile(file, *compression);
  };
  if (MainQueue::isMainThread()) QThreadPool::globalInstance()->start(convert);
  else convert();
  return *target;
}

namespace {

// Each id with its entry, none where the entry does not read: that one goes out as the store's own file.
std::unique_ptr<QMimeData> writerFor(std::span<const QUuid> ids, std::span<const CaptureEntry* const> entries,
                                     CaptureStore& store, const AppSettings& settings) {
  std::vector<RecordingFilePromise::Part> parts;
  bool promises = false;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const QUuid& id = ids[i];
    const CaptureEntry* entry = entries[i];
    if (!entry || !entry->isRecording()) {
      if (auto file = entry ? writeFile(*entry, store, settings) : writeFile(id, store, settings); !file.empty())
        parts.push_back({std::move(file), id, {}});
      continue;
    }
    // A drag starts on the interface thread: a clone costs nothing there; a render or a copy runs off it.
    const QString name = RecordingActions::fileName(*entry, settings);
    const bool renders = RecordingActions::needsRender(*entry);
    const auto source = store.fileURL(*entry);
    const QString ext = renders ? QStringLiteral("mp4") : QString::fromStdString(source.extension().string()).mid(1);
    if (!renders)
      if (auto cloned = cloneFile(source, id, name, ext)) {
        parts.push_back({std::move(cloned), id, {}});
        continue;
      }
    parts.push_back({std::nullopt, id, name + QLatin1Char('.') + ext});
    promises = true;
  }
  if (parts.empty()) return nullptr;
  if (promises) return std::make_unique<RecordingFilePromise>(std::move(parts), store);
  QList<QUrl> urls;
  for (const auto& part : parts) urls << QUrl::fromLocalFile(QString::fromStdString(part.file->string()));
  auto data = std::make_unique<QMimeData>();
  data->setUrls(urls);
  return data;
}

}  // namespace

std::unique_ptr<QMimeData> pasteboardWriter(std::span<const QUuid> ids, CaptureStore& store, const AppSettings& settings) {
  std::vector<std::optional<CaptureEntry>> read;
  std::vector<const CaptureEntry*> entries;
  read.reserve(ids.size());
  for (const QUuid& id : ids) {
    read.push_back(store.entry(id));
    entries.push_back(read.back() ? &*read.back() : nullptr);
  }
  return writerFor(ids, entries, store, settings);
}

std::unique_ptr<QMimeData> pasteboardWriter(std::span<const CaptureEntry> listed, CaptureStore& store,
                                            const AppSettings& settings) {
  std::vector<QUuid> ids;
  std::vector<const CaptureEntry*> entries;
  for (const CaptureEntry& entry : listed) {
    ids.push_back(entry.id);
    entries.push_back(&entry);
  }
  return writerFor(ids, entries, store, settings);
}

std::unique_ptr<QMimeData> pasteboardWriter(const QUuid& id, CaptureStore& store, const AppSettings& settings) {
  return pasteboardWriter(std::span(&id, 1), store, settings);
}

QSizeF dragImageSize(QSizeF image, QSizeF viewBounds) {
  QSizeF size = image.width() > 0 ? image : viewBounds;
  const double longer = std::max(size.width(), size.height());
  if (longer > 1 && 220 / longer < 1) size *= 220 / longer;
  return QSizeF(std::max(size.width(), 24.0), std::max(size.height(), 24.0));
}

QPixmap dragPicture(const QImage& image, QSizeF viewBounds, qreal density) {
  const QSizeF size = dragImageSize(image.isNull() ? QSizeF() : image.deviceIndependentSize(), viewBounds);
  QPixmap picture((size * density).toSize());
  picture.setDevicePixelRatio(density);
  picture.fill(Qt::transparent);
  if (!image.isNull()) {
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(), size), image);
  }
  return picture;
}

bool drag(QWidget* source, std::unique_ptr<QMimeData> data, const QPixmap& picture) {
  auto* dragging = new QDrag(source);
  dragging->setMimeData(data.release());
  if (!picture.isNull()) {
    dragging->setPixmap(picture);
    const QSizeF points = picture.deviceIndependentSize();
    dragging->setHotSpot(QPoint(int(points.width() / 2), int(points.height() / 2)));
  }
  return dragging->exec(Qt::CopyAction, Qt::CopyAction) == Qt::CopyAction;
}

void sweep(const QDateTime& now) {
  std::scoped_lock guard(lock());
  const auto root = directory();
  bool rootIsFolder = false;
  if (!modified(root, rootIsFolder) || !rootIsFolder) return;
  std::error_code failed;
  std::filesystem::directory_iterator captures(root, failed);
  if (failed) return;
  for (const auto& capture : captures) sweepCaptureFolder(capture.path(), now);
}

}  // namespace pictavo::QuickDrag
