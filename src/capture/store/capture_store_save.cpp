#include "capture/store/capture_store.h"

#include "capture/store/capture_work.h"
#include "capture/store/history_files.h"
#include "capture/store/store_files.h"
#include "capture/store/store_text.h"
#include "foundation/files/disk_space.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/json/json_qt.h"

#include <QColorSpace>
#include <QPainter>

#include <cmath>
#include <sys/stat.h>

namespace pictavo {
namespace {

std::function<void(std::string_view)>& crashPoint() {
  static std::function<void(std::string_view)> hook;
  return hook;
}

}  // namespace

void CaptureStore::reach(std::string_view step) {
  if (crashPoint()) crashPoint()(step);
}

void CaptureStore::setCrashPointForTesting(std::function<void(std::string_view)> hook) { crashPoint() = std::move(hook); }

CaptureStore::Ticket CaptureStore::nextTicket() { return ++lastTicket_; }

void CaptureStore::save(const CaptureDocument& document,
                        std::function<void(std::expected<void, StoreError>)> completion, bool alwaysAsync) {
  using Result = std::expected<Saved, StoreError>;
  const Ticket ticket = nextTicket();
  CaptureWork::perform<Result>(
      storeText("Saving screenshot…"), CaptureWork::workSize(document), alwaysAsync,
      [this, document, ticket] { return performSave(document, ticket); },
      [this, completion = std::move(completion)](Result result) { finishSave(result, completion); });
}

void CaptureStore::saveImported(const CaptureDocument& document,
                                std::function<void(std::expected<void, StoreError>)> completion) {
  using Result = std::expected<Saved, StoreError>;
  const Ticket ticket = nextTicket();
  CaptureWork::performOn<Result>(
      CaptureWork::importQueue(), storeText("Saving screenshot…"),
      [this, document, ticket] { return performSave(document, ticket); },
      [this, completion = std::move(completion)](Result result) { finishSave(result, completion); });
}

std::expected<CaptureStore::Saved, StoreError> CaptureStore::performSave(const CaptureDocument& document,
                                                                       Ticket ticket) {
  if (auto valid = document.validate(); !valid) return std::unexpected(valid.error());
  auto rendered = document.renderImageAndPNG();
  if (!rendered) return std::unexpected(rendered.error());
  return write(document, rendered->first, rendered->second, ticket);
}

std::expected<CaptureStore::Saved, StoreError> CaptureStore::write(const CaptureDocument& given, const QImage& image,
                                                                   const QByteArray& png, Ticket ticket) {
  if (auto valid = given.validate(); !valid) return std::unexpected(valid.error());
  if (auto ready = ensureDirectory(); !ready) return std::unexpected(ready.error());

  CaptureDocument document = given;
  {
    std::lock_guard guard(commitLock_);
    if (auto found = renames_.find(document.id); found != renames_.end() && found->second.ticket > ticket)
      document.title = found->second.title;
  }

  const std::optional<CaptureEntry> current = entry(document.id);
  // The text is read from the capture's own pixels, kept in the project: an edit over them (a spotlight, arrows,
  // a crop) keeps what was read; only new pixels are read again.
  const auto sameOwnPixels = [&] {
    if (!current || !current->qrCount) return false;
    const auto stored = this->document(document.id);
    return stored && stored->basePNG == document.basePNG;
  };
  const bool keepsText = hasSameContents(png, imageURL(document.id)) || sameOwnPixels();
  CaptureEntry built;
  built.id = document.id;
  built.title = document.title;
  built.createdAt = document.createdAt;
  built.updatedAt = QDateTime::currentDateTimeUtc();
  built.pixelWidth = image.width();
  built.pixelHeight = image.height();
  built.recognizedText = keepsText && current ? current->recognizedText : QString();
  built.kind = document.kind;
  built.sourceApp = document.sourceApp;
  built.frameCount = document.frameCount;
  built.annotationCount = std::int64_t(document.annotations.size());
  if (keepsText && current) built.qrCount = current->qrCount;
  built.byteCount = png.size();

  // Room for the picture, the project that holds it again, and the rest, with the volume's reserve kept free:
  // a capture never fills the home volume to its last block.
  if (auto space = DiskSpace::ensureAvailable(3 * std::int64_t(png.size()), directory_); !space)
    return std::unexpected(PosixError{ENOSPC, "free space", directory_});

  auto project = document.encoded();
  if (!project) return std::unexpected(project.error());
  auto metadata = built.encoded();
  if (!metadata) return std::unexpected(metadata.error());
  const std::optional<QByteArray> thumb = thumbnailPNG(image, 480);

  const auto staging = StoreFiles::asideName(directory_, CaptureFiles::pendingPrefix);
  if (::mkdir(staging.c_str(), 0755) != 0) return std::unexpected(PosixError{errno, "mkdir", staging});
  reach("staging.created");
  struct RemoveStaging {
    const std::filesystem::path& path;
    ~RemoveStaging() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } removeStaging{staging};

  const auto projectFile = staging / CaptureFiles::project;
  const auto metadataFile = staging / CaptureFiles::metadata;
  if (auto written = StoreFiles::writeSynced(projectFile, *project); !written) return std::unexpected(written.error());
  reach("staged.project");
  if (auto written = StoreFiles::writeSynced(staging / CaptureFiles::image, std::string_view(png.constData(), png.size()));
      !written)
    return std::unexpected(written.error());
  reach("staged.image");
  if (auto written = StoreFiles::writeSynced(metadataFile, *metadata); !written)
    return std::unexpected(written.error());
  reach("staged.metadata");
  if (thumb) {
    if (auto written = StoreFiles::writeSynced(staging / CaptureFiles::thumbnail,
                                               std::string_view(thumb->constData(), thumb->size()));
        !written)
      return std::unexpected(written.error());
  }
  reach("staged.thumbnail");
  // The names of the staged files must be on disk before the folder is swapped in.
  if (auto synced = FileOps::syncFolder(staging); !synced) return std::unexpected(synced.error());

  auto committed = commit(Staged{staging, &document, &built, projectFile, metadataFile}, document.id, ticket);
  if (!committed) return std::unexpected(committed.error());
  reach("committed");
  return Saved{document.id, *committed && !built.qrCount};
}

std::expected<bool, StoreError> CaptureStore::commit(const Staged& staged, const QUuid& id, Ticket ticket) {
  std::lock_guard guard(commitLock_);
  return commitLocked(staged.folder, id, ticket, &staged);
}

std::expected<bool, StoreError> CaptureStore::commitNew(const std::filesystem::path& staged, const QUuid& id,
                                                        Ticket ticket) {
  std::lock_guard guard(commitLock_);
  return commitLocked(staged, id, ticket, nullptr);
}

std::expected<bool, StoreError> CaptureStore::commitLocked(const std::filesystem::path& staged, const QUuid& id,
                                                           Ticket ticket, const Staged* writeBack) {
  if (auto found = committedTickets_.find(id); found != committedTickets_.end() && found->second > ticket)
    return false;
  const auto rename = renames_.find(id);
  if (writeBack && rename != renames_.end() && rename->second.ticket > ticket &&
      rename->second.title != writeBack->document->title) {
    writeBack->document->title = rename->second.title;
    writeBack->entry->title = rename->second.title;
    if (auto written = writeBack->document->write(writeBack->projectFile); !written)
      return std::unexpected(written.error());
    if (auto written = writeEntry(writeBack->metadataFile, *writeBack->entry); !written)
      return std::unexpected(written.error());
  }
  reach("exchanging");
  if (auto replaced = FileOps::replaceFolder(staged, folderURL(id)); !replaced)
    return std::unexpected(replaced.error());
  reach("exchanged");
  // The swap itself must survive a power loss too.
  (void)FileOps::syncFolder(directory_);
  committedTickets_[id] = ticket;
  if (rename != renames_.end() && rename->second.ticket < ticket) renames_.erase(rename);
  return true;
}

void CaptureStore::finishSave(const std::expected<Saved, StoreError>& result,
                              const std::function<void(std::expected<void, StoreError>)>& completion) {
  if (!result) {
    completion(std::unexpected(result.error()));
    return;
  }
  announceSaved(*result);
  completion({});
}

void CaptureStore::announceSaved(const Saved& saved) {
  postChanged({saved.id});
  if (indexesText_ && saved.needsRecognition) startRecognition(saved.id);
}

std::optional<QByteArray> CaptureStore::thumbnailPNG(const QImage& image, double maxPixelSize) {
  if (image.isNull()) return std::nullopt;
  const double scale = std::min(1.0, maxPixelSize / double(std::max(image.width(), image.height())));
  const int w = std::max(1, int(std::trunc(image.width() * scale)));
  const int h = std::max(1, int(std::trunc(image.height() * scale)));
  QImage bitmap(w, h, QImage::Format_ARGB32_Premultiplied);
  if (bitmap.isNull()) return std::nullopt;
  bitmap.fill(Qt::transparent);
  QImage source = image;
  if (source.colorSpace().isValid() && source.colorSpace() != QColorSpace(QColorSpace::SRgb))
    source.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
  bitmap.setColorSpace(QColorSpace(QColorSpace::SRgb));
  QPainter painter(&bitmap);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(0, 0, w, h), source);
  painter.end();
  auto png = CaptureDocument::pngData(bitmap);
  if (!png) return std::nullopt;
  return *png;
}

bool CaptureStore::hasSameContents(const QByteArray& bytes, const std::filesystem::path& file) {
  const auto contents = HistoryFiles::read(file, std::uint64_t(bytes.size()));
  return contents && *contents == bytes;
}

}  // namespace pictavo
