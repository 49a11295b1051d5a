#include "library/library_actions.h"

#include "capture/store/capture_error.h"
#include "capture/delivery/delivery_settings.h"
#include "capture/store/capture_document.h"
#include "capture/store/capture_work.h"
#include "capture/store/history_files.h"
#include "capture/store/recording_actions.h"
#include "foundation/files/file_naming.h"
#include "foundation/image/image_encoder.h"
#include "foundation/image/pixel_budget.h"
#include "foundation/l10n/l10n.h"
#include "imagelib/bridge/image_compression.h"
#include "imagelib/bridge/image_compressor.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/files/file_ops.h"

#include <QColorSpace>
#include <QImage>

namespace pictavo::LibraryActions {
namespace {

struct ExportItem {
  CaptureEntry entry;
  std::filesystem::path source;
  std::optional<std::int64_t> counter;
};

// The settings as they were when the user chose the folder; later changes do not reach a running export.
struct ExportSnapshot {
  ImageFormat format = ImageFormat::png;
  QString imageTemplate;
  QString recordingTemplate;
  std::optional<ImageCompression> compression;
  bool convertToSRGB = false;
};

struct ExportJob {
  std::filesystem::path folder;
  ExportSnapshot snapshot;
  std::vector<ExportItem> items;
  std::vector<std::filesystem::path> temporaries;
  std::size_t nextRecording = 0;
  CaptureStore* store = nullptr;
  Present present;
  ExportToast toast;
  std::function<void(const ExportResult&)> completion;
  // Quitting waits for capture work; the export counts as such until it ends.
  std::function<void()> endWork;

  void removeTemporaries() {
    for (const auto& file : temporaries) FileNaming::removeQuietly(file);
  }
  void end(const ExportResult& result) {
    if (!result) {
      present(result.error());
    } else {
      const auto count = static_cast<int>(result->size());
      toast(count == 1 ? L10n::localized(QStringLiteral("Exported 1 image"))
                       : L10n::localized(QStringLiteral("Exported %d images"), {count}),
            QString::fromStdString(folder.filename().string()));
    }
    if (completion) completion(result);
    endWork();
  }
};

std::expected<QByteArray, PlatformError> exportedImageBytes(const std::filesystem::path& source,
                                                            const ExportSnapshot& snapshot) {
  auto read = HistoryFiles::read(source, std::uint64_t(CaptureDocument::maxFileBytes));
  if (!read) return std::unexpected(toPlatformError(read.error()));
  QByteArray bytes = std::move(*read);
  const bool png = snapshot.format == ImageFormat::png;
  if (!png || snapshot.convertToSRGB) {
    const QImage image = PixelBudget::decode(bytes);
    if (image.isNull()) return std::unexpected(toPlatformError(CaptureError::imageUnavailable()));
    // A stored picture already in sRGB stays as it was stored.
    if (!png || image.colorSpace() != QColorSpace(QColorSpace::SRgb)) {
      auto encoded = ImageEncoder::encode(image, snapshot.format, snapshot.convertToSRGB, ImageEncoder::defaultQuality);
      if (!encoded) return std::unexpected(encoded.error());
      bytes = std::move(*encoded);
    }
  }
  if (snapshot.compression) bytes = ImageCompressor::compress(bytes, *snapshot.compression).data;
  return bytes;
}

ExportResult writeExport(const ExportJob& job) {
  std::error_code failed;
  std::filesystem::create_directories(job.folder, failed);
  if (failed || !std::filesystem::is_directory(job.folder))
    return std::unexpected(
        toPlatformError(CaptureError::folderUnavailable(QString::fromStdString(job.folder.string()))));
  std::vector<std::filesystem::path> written;
  for (const auto& item : job.items) {
    const CaptureEntry& e = item.entry;
    const bool recording = e.isRecording();
    const QString name = FileNaming::render(recording ? job.snapshot.recordingTemplate : job.snapshot.imageTemplate,
                                            e.createdAt, e.sourceApp.value_or(QString()), e.title,
                                            QSizeF(double(e.pixelWidth), double(e.pixelHeight)), item.counter);
    std::expected<std::filesystem::path, PlatformError> file;
    if (recording) {
      file = RecordingActions::copyUniquely(item.source, job.folder, name,
                                            QString::fromStdString(item.source.extension().string()).mid(1));
    } else {
      auto bytes = exportedImageBytes(item.source, job.snapshot);
      if (!bytes) return std::unexpected(bytes.error());
      file = FileNaming::writeUnique(*bytes, job.folder, name, fileExtension(job.snapshot.format));
    }
    if (!file) return std::unexpected(file.error());
    written.push_back(std::move(*file));
  }
  return written;
}

void startWriter(const std::shared_ptr<ExportJob>& job) {
  CaptureWork::perform<std::shared_ptr<ExportResult>>(
      L10n::localized(QStringLiteral("Saving screenshot…")), 0, true,
      [job] {
        auto result = std::make_shared<ExportResult>(writeExport(*job));
        job->removeTemporaries();
        return result;
      },
      [job](std::shared_ptr<ExportResult> result) { job->end(*result); });
}

// Recordings are asked for one after the other, each from the main queue, before anything is written.
void prepareNextRecording(const std::shared_ptr<ExportJob>& job) {
  while (job->nextRecording < job->items.size() && !job->items[job->nextRecording].entry.isRecording())
    ++job->nextRecording;
  if (job->nextRecording == job->items.size()) return startWriter(job);
  const std::size_t index = job->nextRecording++;
  RecordingActions::deliverableFile(
      job->items[index].entry.id, *job->store, [job, index](RecordingActions::DeliverableResult deliverable) {
        if (!deliverable) {
          job->removeTemporaries();
          return job->end(std::unexpected(deliverable.error()));
        }
        job->items[index].source = deliverable->url;
        if (deliverable->temporary) job->temporaries.push_back(deliverable->url);
        MainQueue::async([job] { prepareNextRecording(job); });
      });
}

}  // namespace

void exportToFolder(const std::vector<CaptureEntry>& entries, const std::filesystem::path& folder, CaptureStore& store,
                    AppSettings& settings, Present present, ExportToast toast,
                    std::function<void(const ExportResult&)> completion) {
  auto job = std::make_shared<ExportJob>();
  job->folder = folder;
  job->snapshot = {settings.imageFormat(), settings.filenameTemplate(), settings.recordingFilenameTemplate(),
                   CompressionSettings::imageCompression(settings), settings.convertToSRGB()};
  job->store = &store;
  job->present = std::move(present);
  job->toast = std::move(toast);
  job->completion = std::move(completion);

  // Numbers are reserved before any work, so a failed export never hands them out again.
  std::optional<std::int64_t> counter;
  if (FileNaming::usesCounter(job->snapshot.imageTemplate)) {
    counter = DeliverySettings::fileCounter(settings);
    const auto images = std::ranges::count_if(entries, [](const CaptureEntry& e) { return !e.isRecording(); });
    settings.setValue(DeliverySettings::fileCounterKey, *counter + images);
  }
  job->endWork = CaptureWork::hold();
  for (const auto& e : entries) {
    ExportItem item{e, store.fileURL(e), std::nullopt};
    if (counter && !e.isRecording()) item.counter = (*counter)++;
    job->items.push_back(std::move(item));
  }
  prepareNextRecording(job);
}

}  // namespace pictavo::LibraryActions
