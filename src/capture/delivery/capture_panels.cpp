#include "capture/delivery/capture_actions.h"

#include "capture/delivery/delete_question.h"
#include "capture/store/capture_error.h"
#include "capture/delivery/delivery_hooks.h"
#include "capture/delivery/delivery_settings.h"
#include "capture/store/capture_store.h"
#include "capture/store/capture_work.h"
#include "capture/store/recording_actions.h"
#include "capture/store/store_text.h"
#include "foundation/files/disk_space.h"
#include "foundation/files/file_naming.h"
#include "foundation/format/format.h"
#include "foundation/image/image_encoder.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "imagelib/bridge/image_compressor.h"
#include "platform/files/file_ops.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QCoreApplication>
#include <QProcess>
#include <QUrl>

#include <set>

namespace pictavo::CaptureActions {
namespace {

using SavedAs = std::expected<std::optional<ImageCompressor::Outcome>, PlatformError>;

std::set<QUuid>& opening() {
  static std::set<QUuid> ids;
  return ids;
}

void toastSaved(const std::filesystem::path& file, const std::optional<QString>& saving = std::nullopt) {
  QString detail = QString::fromStdString(file.filename().string());
  if (saving) detail += QStringLiteral(" · ") + *saving;
  if (const auto& show = DeliveryHooks::shared().showToast)
    show(L10n::localized(QStringLiteral("Saved")), detail, QStringLiteral("square.and.arrow.down"), 2);
}

std::optional<std::filesystem::path> chooseFile(const QString& suggested, const QString& ext,
                                                const std::optional<std::filesystem::path>& folder) {
  const auto& choose = RecordingPresenter::shared().chooseDestination;
  if (!choose) return std::nullopt;
  return choose(suggested, ext, folder);
}

SavedAs writeSavedAs(const CaptureDocument& document, const ExportOptions& options, const std::filesystem::path& url) {
  auto rendered = document.renderImage();
  if (!rendered) return std::unexpected(toPlatformError(rendered.error()));
  const QImage output = ImageEncoder::outputImage(*rendered, document.contentSize(), options.fullResolution);
  auto data = ImageEncoder::encode(output, options.format, options.sRGB, ImageEncoder::defaultQuality);
  if (!data) return std::unexpected(data.error());
  if (auto space = DiskSpace::ensureAvailable(data->size(), url.parent_path()); !space)
    return std::unexpected(space.error());
  if (auto written = FileOps::writeAtomically(url, std::span(reinterpret_cast<const std::byte*>(data->constData()),
                                                               std::size_t(data->size())));
      !written)
    return std::unexpected(toPlatformError(written.error()));
  return ImageCompressor::compressFile(url, options.compression);
}

void reportSavedAs(const SavedAs& outcome, const std::filesystem::path& url) {
  if (!outcome) return CaptureUI::present(outcome.error());
  std::optional<QString> saving;
  if (*outcome) saving = ImageCompressor::savingText((*outcome)->data, (*outcome)->originalSize);
  toastSaved(url, saving);
}

void openLoaded(const std::expected<CaptureDocument, StoreError>& loaded, const QUuid& id) {
  opening().erase(id);
  if (!loaded) return CaptureUI::present(toPlatformError(loaded.error()));
  if (const auto& open = DeliveryHooks::shared().openEditor) open(*loaded);
}

}  // namespace

void saveAs(const CaptureDocument& document, AppSettings& settings) {
  ExportOptions options = ExportOptions::fromSettings(settings);
  const auto counter = counterFor(options.template_, settings);
  const QString ext = fileExtension(options.format);
  std::error_code ignored;
  const auto folder = std::filesystem::is_directory(options.folder, ignored)
                          ? std::optional<std::filesystem::path>(options.folder)
                          : std::nullopt;
  QString name = fileName(document, options.template_, counter);
  if (folder) name = ImageSavePanel::freeName(*folder, name, ext);
  const auto& choose = DeliveryHooks::shared().chooseImageFile;
  const auto chosen = choose ? choose(name + QLatin1Char('.') + ext, ImageSavePanel::offered(options.format), folder)
                             : std::nullopt;
  if (!chosen) return;
  const auto [url, format] = ImageSavePanel::resolve(*chosen);
  options.format = format;
  DeliverySettings::consumeFileCounter(settings, counter, QString::fromStdString(url.stem().string()));
  CaptureWork::perform<SavedAs>(
      document, storeText("Saving screenshot…"), [document, options, url] { return writeSavedAs(document, options, url); },
      [url](SavedAs outcome) { reportSavedAs(outcome, url); });
}

void exportProject(const CaptureDocument& document) {
  const QString name = FileNaming::render(QStringLiteral("{title}"), QDateTime::currentDateTime(), QString(),
                                          document.title, QSizeF(), std::nullopt);
  const auto url = chooseFile(name + QStringLiteral(".orbeni"), QStringLiteral("orbeni"), std::nullopt);
  if (!url) return;
  using Written = std::expected<void, PlatformError>;
  CaptureWork::perform<Written>(
      document, storeText("Saving screenshot…"), [document, url = *url] { return writeProject(document, url, CaptureStore::shared()); },
      [url = *url](Written written) {
        if (!written) return CaptureUI::present(written.error());
        toastSaved(url);
      });
}

std::expected<void, PlatformError> writeProject(const CaptureDocument& document, const std::filesystem::path& target,
                                                CaptureStore& store) {
  std::error_code unknown;
  const auto stored = std::filesystem::file_size(store.fileURL(document.id, "project.orbeni"), unknown);
  const std::int64_t expected = unknown ? std::int64_t(document.basePNG.size()) * 4 / 3 : std::int64_t(stored);
  if (auto space = DiskSpace::ensureAvailable(expected, target.parent_path()); !space)
    return std::unexpected(space.error());
  if (auto written = document.write(target); !written) return std::unexpected(toPlatformError(written.error()));
  return {};
}

void importProject(const std::filesystem::path& file, CaptureStore& store,
                   std::function<void(std::optional<CaptureDocument>)> done) {
  auto finish = [done = std::move(done)](std::optional<CaptureDocument> imported) {
    if (done) done(std::move(imported));
  };
  // A project can be hundreds of megabytes: read and filed on the import queue, so no capture waits behind it,
  // and opened once filed, so the editor shows it saved.
  using Read = std::expected<CaptureDocument, StoreError>;
  CaptureWork::performOn<Read>(
      CaptureWork::importQueue(), storeText("Loading…"), [file] { return CaptureDocument::read(file); },
      [&store, finish, file](Read read) {
        if (!read) {
          PlatformError error = toPlatformError(read.error());
          // Not JSON at all: any file opened with the application ends here, so say what it isn't.
          if (const DecodingError* decoding = read.error().decoding(); decoding && decoding->key.empty())
            error.description = storeText("“%1” couldn’t be opened because it isn’t a picture or a Pictavo project.")
                                    .arg(QString::fromStdString(file.filename().string()));
          CaptureUI::present(error);
          return finish(std::nullopt);
        }
        CaptureDocument document = std::move(*read);
        document.id = QUuid::createUuid();
        if (!document.kind) document.kind = CaptureKind::imported;
        store.saveImported(document, [document, finish](std::expected<void, StoreError> saved) {
          if (!saved) {
            CaptureUI::present(toPlatformError(saved.error()));
            return finish(std::nullopt);
          }
          if (const auto& open = DeliveryHooks::shared().openEditor) open(document);
          finish(document);
        });
      });
}

void openEditor(const QUuid& entryID, CaptureStore& store) {
  const auto entry = store.entry(entryID);
  if (entry && entry->isRecording()) {
    if (const auto& open = DeliveryHooks::shared().openRecording) open(entryID);
    return;
  }
  if (const auto& show = DeliveryHooks::shared().showEditor; show && show(entryID)) return;
  if (!opening().insert(entryID).second) return;
  store.loadDocument(entryID, [entryID](std::expected<CaptureDocument, StoreError> loaded) { openLoaded(loaded, entryID); });
}

void reveal(const QUuid& entryID, CaptureStore& store) { revealFile(store.fileURL(entryID)); }

namespace {

// Whether an error means no file manager took the call at all, rather than one that answered.
bool nobodyAnswered(const QDBusError& error) {
  switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
    case QDBusError::Disconnected:
    case QDBusError::NoServer:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod: return true;
    default: return false;
  }
}

// The folder itself, for a desktop without a file manager service. Whatever program opens it there (a browser
// takes folders on some) writes its chatter to nowhere, not into the application's log. The path is one
// argument, never shell text. A failure says which it was: no opener, a folder gone, an opener that failed.
void openFolder(const std::filesystem::path& folder) {
  const QString path = QString::fromStdString(folder.string());
  const auto tell = [path](const QString& message) {
    CaptureUI::showError(L10n::localized(QStringLiteral("Couldn't show the folder")), L10n::localized(message, {path}));
  };
  const QString noOpener = QStringLiteral("No file manager is installed to show the folder. It is %@.");
  const QString gone = QStringLiteral("The folder “%@” isn't there any more. It may have been moved or deleted.");
  std::error_code unknown;
  if (!std::filesystem::is_directory(folder, unknown)) return tell(gone);
  auto* opener = new QProcess(qApp);
  opener->setProgram(QStringLiteral("xdg-open"));
  opener->setArguments({path});
  opener->setStandardOutputFile(QProcess::nullDevice());
  opener->setStandardErrorFile(QProcess::nullDevice());
  // xdg-open's statuses: 2 the file is not there, 3 no program to open it with.
  QObject::connect(opener, &QProcess::finished, opener, [opener, tell, noOpener, gone](int status, QProcess::ExitStatus how) {
    opener->deleteLater();
    if (how == QProcess::NormalExit && status == 0) return;
    if (how == QProcess::NormalExit && status == 3) return tell(noOpener);
    if (how == QProcess::NormalExit && status == 2) return tell(gone);
    tell(QStringLiteral("The folder “%@” couldn't be opened: the program that opens folders failed."));
  });
  QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, tell, noOpener](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    opener->deleteLater();
    tell(noOpener);
  });
  opener->start();
}

}  // namespace

void revealFile(const std::filesystem::path& file) {
  const QString uri = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded);
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{uri} << QString();
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return openFolder(file.parent_path());
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), qApp);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [file](QDBusPendingCallWatcher* done) {
    done->deleteLater();
    if (!done->isError()) return;
    if (nobodyAnswered(done->error())) return openFolder(file.parent_path());
    // A file manager answered, and could not: its own words say why.
    CaptureUI::showError(L10n::localized(QStringLiteral("Couldn't show the folder")),
                         L10n::localized(QStringLiteral("The file manager couldn't show “%@”: %@"),
                                         {QString::fromStdString(file.filename().string()), done->error().message()}));
  });
}

bool confirmDelete(const QUuid& entryID, CaptureStore& store, Confirm confirm) {
  const auto entry = store.entry(entryID);
  const bool recording = entry && entry->isRecording();
  const auto [title, message] = DeleteQuestion::forCaptures(1, recording);
  const bool confirmed = confirm ? confirm(title, message)
                                 : CaptureUI::confirm(title, message, L10n::localized(QStringLiteral("Delete")));
  if (!confirmed) return false;
  if (auto deleted = store.delete_(entryID); !deleted) {
    CaptureUI::present(toPlatformError(deleted.error()));
    return false;
  }
  return true;
}

QString summaryText(const CaptureEntry& entry, bool includeSize) {
  QStringList parts{Format::duration(entry.duration.value_or(0))};
  if (includeSize && entry.pixelWidth > 0 && entry.pixelHeight > 0)
    parts << Format::pixelSize(entry.pixelWidth, entry.pixelHeight);
  if (entry.byteCount) parts << Format::bytes(*entry.byteCount);
  return parts.join(QStringLiteral(" · "));
}

}  // namespace pictavo::CaptureActions
