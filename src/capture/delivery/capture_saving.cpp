#include "capture/delivery/capture_actions.h"

#include "capture/store/capture_error.h"
#include "capture/delivery/delivery_hooks.h"
#include "capture/delivery/delivery_settings.h"
#include "capture/delivery/quick_drag.h"
#include "capture/store/capture_work.h"
#include "capture/store/store_text.h"
#include "foundation/files/disk_space.h"
#include "foundation/files/file_naming.h"
#include "foundation/image/image_encoder.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "imagelib/bridge/image_compressor.h"
#include "platform/files/file_ops.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <map>
#include <mutex>

namespace pictavo::CaptureActions {
namespace {

std::expected<QByteArray, PlatformError> encodedOutput(const CaptureDocument& document, const ExportOptions& options,
                                                       const std::optional<QImage>& flattened) {
  QImage rendered;
  if (flattened) {
    rendered = *flattened;
  } else {
    auto made = document.renderImage();
    if (!made) return std::unexpected(toPlatformError(made.error()));
    rendered = std::move(*made);
  }
  const QImage output = ImageEncoder::outputImage(rendered, document.contentSize(), options.fullResolution);
  // A PNG of the capture as it was taken, at its own size and in its own colours, is the capture's own PNG: a
  // second encode of a 4K picture would take a core for a second or two, beside the copy's compression.
  if (options.format == ImageFormat::png && document.isUnedited() && !document.basePNG.isEmpty() &&
      output.cacheKey() == rendered.cacheKey() && output.size() == document.basePixelSize() &&
      (!options.sRGB || !ImageEncoder::needsSRGBConversion(output)))
    return document.basePNG;
  return ImageEncoder::encode(output, options.format, options.sRGB, ImageEncoder::defaultQuality);
}

// The files automatic saving wrote this session, by capture, with a digest of the encoded picture.
struct AutomaticFile {
  std::filesystem::path file;
  QByteArray digest;
};

std::mutex& automaticFilesLock() {
  static std::mutex lock;
  return lock;
}

std::map<QUuid, AutomaticFile>& automaticFiles() {
  static std::map<QUuid, AutomaticFile> files;
  return files;
}

QByteArray digestOf(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha256); }

// The file automatic saving wrote for the capture, while it is still there.
std::optional<std::filesystem::path> automaticFile(const QUuid& id) {
  std::optional<std::filesystem::path> file;
  {
    const std::lock_guard guard(automaticFilesLock());
    const auto found = automaticFiles().find(id);
    if (found != automaticFiles().end()) file = found->second.file;
  }
  std::error_code ignored;
  if (file && !std::filesystem::is_regular_file(*file, ignored)) return std::nullopt;
  return file;
}

// The same, when it holds exactly the picture of `digest`.
std::optional<std::filesystem::path> automaticFile(const QUuid& id, const QByteArray& digest) {
  {
    const std::lock_guard guard(automaticFilesLock());
    const auto found = automaticFiles().find(id);
    if (found == automaticFiles().end() || found->second.digest != digest) return std::nullopt;
  }
  return automaticFile(id);
}

// Writes inline when small and idle, else on the capture work queue; the completion runs on the main thread.
void writeThroughWork(const CaptureDocument& document, const ExportOptions& options,
                      std::function<void(FileResult)> completion) {
  CaptureWork::perform<FileResult>(
      document, storeText("Saving screenshot…"), [document, options] { return writeImageFile(document, options); },
      std::move(completion));
}

}  // namespace

QString fileName(const CaptureDocument& document, const QString& template_, std::optional<std::int64_t> counter) {
  return FileNaming::render(template_, document.createdAt, document.sourceApp.value_or(QString()), document.title,
                            QSizeF(document.outputPixelSize()), counter);
}

std::optional<std::int64_t> counterFor(const QString& template_, const AppSettings& settings) {
  if (!FileNaming::usesCounter(template_)) return std::nullopt;
  return DeliverySettings::fileCounter(settings);
}

FileResult writeImageFile(const CaptureDocument& document, const ExportOptions& options,
                          const std::optional<QImage>& image) {
  std::error_code failed;
  std::filesystem::create_directories(options.folder, failed);
  if (failed || !std::filesystem::is_directory(options.folder))
    return std::unexpected(
        toPlatformError(CaptureError::folderUnavailable(QString::fromStdString(options.folder.string()))));
  const QString name = options.name.value_or(fileName(document, options.template_, std::nullopt));
  auto data = encodedOutput(document, options, image);
  if (!data) return std::unexpected(data.error());
  const QByteArray digest = options.automatic || options.reusesAutomatic ? digestOf(*data) : QByteArray();
  if (options.reusesAutomatic) {
    // Only while it still lies in the folder the user saves into now.
    std::error_code unknown;
    if (auto kept = automaticFile(document.id, digest);
        kept && std::filesystem::equivalent(kept->parent_path(), options.folder, unknown))
      return *kept;
  }
  if (auto space = DiskSpace::ensureAvailable(data->size(), options.folder); !space)
    return std::unexpected(space.error());
  auto written = FileNaming::writeUnique(*data, options.folder, name, fileExtension(options.format));
  if (!written) return std::unexpected(written.error());
  if (options.automatic) {
    const std::lock_guard guard(automaticFilesLock());
    automaticFiles()[document.id] = AutomaticFile{*written, digest};
  }
  // On the compress queue even from the capture work queue: that queue is serial, and the next capture's copy
  // would wait behind this file's compression. The smaller file replaces the saved one whole.
  if (options.compression) ImageCompressor::compressFileInBackground(*written, *options.compression);
  return *written;
}

void handleNameAnswer(const FileNameAnswer& answer, std::function<void()> discard, ExportOptions options,
                      const CaptureDocument& document, std::optional<std::int64_t> counter, AppSettings& settings,
                      std::function<void(FileResult)> completion) {
  switch (answer.kind) {
    case FileNameAnswer::Kind::keep:
      return;
    case FileNameAnswer::Kind::discard:
      if (discard) discard();
      return;
    case FileNameAnswer::Kind::name:
      break;
  }
  QString typed = answer.text;
  const QString suffix = QFileInfo(typed).suffix();
  if (!suffix.isEmpty() && suffix.toLower() == fileExtension(options.format))
    typed.chop(suffix.size() + 1);
  // Typed text is a template too, and goes through the same renderer as every other name.
  const QString name = fileName(document, typed, counter);
  DeliverySettings::consumeFileCounter(settings, counter, name);
  options.name = name;
  writeThroughWork(document, options, std::move(completion));
}

void reportSavedFile(const FileResult& result) {
  if (!result) return CaptureUI::present(result.error());
  if (const auto& show = DeliveryHooks::shared().showToast)
    show(L10n::localized(QStringLiteral("Saved")), QString::fromStdString(result->filename().string()),
         QStringLiteral("square.and.arrow.down"), 2);
}

void saveToFolder(const CaptureDocument& document, AppSettings& settings, std::function<void(FileResult)> completion) {
  ExportOptions options = ExportOptions::fromSettings(settings);
  const auto counter = counterFor(options.template_, settings);
  if (DeliverySettings::askForFileName(settings)) {
    if (const auto& ask = DeliveryHooks::shared().askFileName)
      ask(fileName(document, options.template_, counter), options.folder, false,
          [options, document, counter, &settings, completion](FileNameAnswer answer) {
            handleNameAnswer(answer, {}, options, document, counter, settings, completion);
          });
    return;
  }
  options.name = fileName(document, options.template_, counter);
  options.reusesAutomatic = true;
  const std::optional<std::filesystem::path> automatic = automaticFile(document.id);
  if (!automatic) {
    DeliverySettings::consumeFileCounter(settings, counter, *options.name);
    return writeThroughWork(document, options, std::move(completion));
  }
  // The counter is taken only when a new file was written.
  writeThroughWork(document, options,
                   [&settings, counter, name = *options.name, automatic, completion](FileResult result) {
                     if (result && *result != *automatic) DeliverySettings::consumeFileCounter(settings, counter, name);
                     completion(result);
                   });
}

std::function<FileResult()> dragFileWriter(const CaptureDocument& document, const AppSettings& settings) {
  const ExportOptions options = ExportOptions::fromSettings(settings);
  const QString name = fileName(document, options.template_, std::nullopt);
  return [options, document, name] { return writeDragFile(options, document, name); };
}

FileResult writeDragFile(const ExportOptions& options, const CaptureDocument& document, const QString& name) {
  auto data = encodedOutput(document, options, std::nullopt);
  if (!data) return std::unexpected(data.error());
  const QString ext = fileExtension(options.format);
  auto copied = QuickDrag::writeData(*data, document.id, name, ext);
  if (!copied) return std::unexpected(toPlatformError(CaptureError::imageUnavailable()));
  ImageCompressor::compressFile(*copied, options.compression);
  return *copied;
}

}  // namespace pictavo::CaptureActions
