#include "capture/store/recording_actions.h"

#include "foundation/media_work/media_work.h"

#include "capture/store/store_files.h"
#include "foundation/files/file_naming.h"
#include "foundation/settings/app_settings.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/files/file_ops.h"

#include "foundation/clipboard/clipboard_request.h"
#include "foundation/clipboard/file_list_data.h"
#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/presentation/capture_ui.h"

#include <QDesktopServices>
#include <QMimeData>
#include <QMimeDatabase>
#include <QScopeGuard>
#include <QThreadPool>
#include <QUrl>

#include <sys/stat.h>

namespace pictavo {
namespace {

struct ItemLookup {
  std::filesystem::path recording;
  CaptureEntry entry;
};

std::expected<ItemLookup, PlatformError> lookUpRecording(const QUuid& id, CaptureStore& store) {
  auto file = store.mediaURL(id, nullptr);
  auto found = store.entry(id);
  if (!file || !found) return std::unexpected(RecordingActions::missingFile());
  return ItemLookup{*file, std::move(*found)};
}

// Inline contents beyond this stay a URL only: a paste target asking for them would wait for a long read.
constexpr qint64 inlineClipboardLimit = 32 * 1024 * 1024;

// A file on the clipboard: its URL at once, its contents under its own type read only when a paste target asks
// for that type, so a copy never reads a movie on the interface thread.
class FileClipboardData final : public QMimeData {
 public:
  FileClipboardData(std::filesystem::path file, QString type) : file_(std::move(file)), type_(std::move(type)) {}

  QStringList formats() const override {
    QStringList formats = QMimeData::formats();
    if (!type_.isEmpty()) formats.push_back(type_);
    return formats;
  }
  bool hasFormat(const QString& type) const override {
    return (!type_.isEmpty() && type == type_) || QMimeData::hasFormat(type);
  }

 protected:
  QVariant retrieveData(const QString& type, QMetaType meta) const override {
    if (type_.isEmpty() || type != type_) return QMimeData::retrieveData(type, meta);
    const auto contents = FileOps::readFile(file_, std::size_t(inlineClipboardLimit));
    return contents ? QVariant(QByteArray::fromStdString(*contents)) : QVariant();
  }

 private:
  std::filesystem::path file_;
  QString type_;
};

// `file` as a copy in the drag folder, named for the user; the file itself when there is no drag folder. Off the
// main thread: a movie on another file system is copied byte by byte.
std::expected<std::filesystem::path, PlatformError> dragCopy(const std::filesystem::path& file, const QUuid& id,
                                                             const QString& name) {
  const auto& copyToDragFolder = RecordingHooks::copyToDragFolder();
  if (!copyToDragFolder) return file;
  return copyToDragFolder(file, id, name, QString::fromStdString(file.extension().string()).mid(1));
}

// Runs `copying` (which makes the drag-folder copy) off the main thread, then `then` with its file on the main
// thread. Without a drag folder nothing is copied, and `then` runs at once.
void withDragCopy(std::function<std::expected<std::filesystem::path, PlatformError>()> copying,
                  std::function<void(std::expected<std::filesystem::path, PlatformError>)> then) {
  if (!RecordingHooks::copyToDragFolder()) return then(copying());
  QThreadPool::globalInstance()->start([copying = std::move(copying), then = std::move(then)] {
    MainQueue::async([then, file = copying()] { then(file); });
  });
}

void showActionToast(const QString& title, const std::optional<QString>& detail, const QString& symbol) {
  if (const auto& show = RecordingPresenter::shared().showToast) show(title, detail, symbol);
}

// Counts the job as media work until its completion has run, so a quit waits for the file.
template <typename Completion>
auto asMediaJob(Completion completion) {
  return [completion = std::move(completion), end = MediaWork::begin()](auto&&... args) {
    completion(std::forward<decltype(args)>(args)...);
    end();
  };
}

// Copies `file` into `folder` (created when missing) under a free name; runs off the main thread.
std::expected<std::filesystem::path, PlatformError> copyIntoFolder(const std::filesystem::path& file,
                                                                   const std::filesystem::path& folder,
                                                                   const QString& name, const QString& ext) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder, error))
    return std::unexpected(toPlatformError(CaptureError::folderUnavailable(QString::fromStdString(folder.string()))));
  return RecordingActions::copyUniquely(file, folder, name, ext);
}

}  // namespace

RecordingPresenter& RecordingPresenter::shared() {
  static RecordingPresenter presenter;
  return presenter;
}

std::function<bool(const nlohmann::json&)>& RecordingHooks::drawsOverlaysOnly() {
  static std::function<bool(const nlohmann::json&)> hook;
  return hook;
}

std::function<bool(const nlohmann::json&)>& RecordingHooks::changesNothing() {
  static std::function<bool(const nlohmann::json&)> hook;
  return hook;
}

std::function<void(const QUuid&)>& RecordingHooks::openEditor() {
  static std::function<void(const QUuid&)> hook;
  return hook;
}
RecordingHooks::Renderer& RecordingHooks::makeGIF() {
  static Renderer hook;
  return hook;
}
RecordingHooks::ShareRenderer& RecordingHooks::renderShareable() {
  static ShareRenderer hook;
  return hook;
}
RecordingHooks::DragCopy& RecordingHooks::copyToDragFolder() {
  static DragCopy hook;
  return hook;
}

namespace RecordingActions {

PlatformError missingFile() {
  return PlatformError::other(QString::fromLatin1(PlatformError::cocoaDomain), 4,
                              QStringLiteral("The file doesn’t exist."));
}

PlatformError wouldOverwriteSource() {
  return PlatformError::other(QString::fromLatin1(CaptureUI::videoExportErrorDomain),
                              CaptureUI::videoExportWouldOverwriteSourceCode,
                              QStringLiteral("The export can't replace the original recording. Choose another name."));
}

namespace {

// Whether a failed share render falls back to the recording as captured; any thread.
bool mayShareAsRecorded(const PlatformError& error, const nlohmann::json& edit,
                        const std::filesystem::path& recording) {
  const auto& overlaysOnly = RecordingHooks::drawsOverlaysOnly();
  if (!overlaysOnly || !overlaysOnly(edit)) return false;
  if (error.is(CaptureUI::videoExportErrorDomain, CaptureUI::videoExportCancelledCode)) return false;
  return StoreFiles::isRegularFile(recording);
}

}  // namespace

bool needsRender(const CaptureEntry& entry) {
  if (entry.isGIF() || !entry.videoEdit) return false;
  if (const auto& unchanged = RecordingHooks::changesNothing()) return !unchanged(*entry.videoEdit);
  return *entry.videoEdit != RecordingLibrary::defaultVideoEdit();
}

RecordingHooks::Withdrawal deliverableFile(const QUuid& id, CaptureStore& store,
                                           std::function<void(DeliverableResult)> completion,
                                           std::function<void(DeliverableResult)> made) {
  auto item = lookUpRecording(id, store);
  if (!item) {
    completion(std::unexpected(item.error()));
    return {};
  }
  if (!needsRender(item->entry)) {
    completion(Deliverable{item->recording, false});
    return {};
  }
  const auto& render = RecordingHooks::renderShareable();
  const auto edit = *item->entry.videoEdit;
  if (!render) {
    const auto unavailable =
        PlatformError::other(QStringLiteral("Orbeni.RecordingError"), 0, QStringLiteral("Recording is unavailable."));
    if (!shareAsRecorded(unavailable, edit, item->recording, completion)) completion(std::unexpected(unavailable));
    return {};
  }
  RecordingHooks::Rendered early;
  if (made)
    early = [made = std::move(made), edit, recording = item->recording](
                std::expected<std::filesystem::path, PlatformError> rendered) {
      if (rendered && !StoreFiles::isRegularFile(*rendered)) rendered = std::unexpected(missingFile());
      if (rendered) return made(Deliverable{*rendered, false});
      // The same fallback as the answer's, whose warning comes with it.
      if (mayShareAsRecorded(rendered.error(), edit, recording)) return made(Deliverable{recording, false});
      made(std::unexpected(rendered.error()));
    };
  return render(item->recording, edit,
                [completion = std::move(completion), edit, recording = item->recording](
                    std::expected<std::filesystem::path, PlatformError> rendered) {
                  // A rendering reported done but missing is no deliverable.
                  if (rendered && !StoreFiles::isRegularFile(*rendered)) rendered = std::unexpected(missingFile());
                  if (rendered) return completion(Deliverable{*rendered, false});
                  if (!shareAsRecorded(rendered.error(), edit, recording, completion))
                    completion(std::unexpected(rendered.error()));
                },
                std::move(early));
}

std::expected<std::filesystem::path, PlatformError> copyUniquely(const std::filesystem::path& source,
                                                                 const std::filesystem::path& folder,
                                                                 const QString& name, const QString& ext) {
  // Synced under a hidden name first, so the name the user sees never holds data still in flight.
  const auto temp = FileNaming::temporaryName(folder);
  if (auto copied = FileOps::copyOverRegularFile(source, temp); !copied)
    return std::unexpected(PlatformError::fromPosix(copied.error()));
  return FileNaming::moveUnique(temp, folder, name, ext);
}

void saveToFolder(const QUuid& id, CaptureStore& store, const AppSettings& settings,
                  std::function<void(std::expected<std::filesystem::path, PlatformError>)> done) {
  auto item = lookUpRecording(id, store);
  if (!item) return done(std::unexpected(item.error()));
  const auto folder = settings.recordingFolder();
  const QString name = fileName(item->entry, settings);
  deliverableFile(id, store, [folder, name, completion = asMediaJob(std::move(done))](DeliverableResult deliverable) {
    if (!deliverable) return completion(std::unexpected(deliverable.error()));
    QThreadPool::globalInstance()->start([folder, name, completion, file = *deliverable] {
      auto result = copyIntoFolder(file.url, folder, name,
                                   QString::fromStdString(file.url.extension().string()).mid(1));
      MainQueue::async([completion, result] { completion(result); });
    });
  });
}

void save(const QUuid& id, const std::filesystem::path& destination, CaptureStore& store,
          std::function<void(std::expected<std::filesystem::path, PlatformError>)> done) {
  auto completion = asMediaJob(std::move(done));
  const auto recording = store.mediaURL(id, nullptr);
  if (!recording) return completion(std::unexpected(missingFile()));
  if (isSameFile(destination, *recording)) return completion(std::unexpected(wouldOverwriteSource()));
  deliverableFile(id, store, [destination, completion = std::move(completion)](DeliverableResult deliverable) {
    if (!deliverable) return completion(std::unexpected(deliverable.error()));
    QThreadPool::globalInstance()->start([destination, completion, file = *deliverable] {
      std::expected<std::filesystem::path, PlatformError> result = destination;
      if (auto copied = FileOps::copyOverRegularFile(file.url, destination); !copied)
        result = std::unexpected(PlatformError::fromPosix(copied.error()));
      MainQueue::async([completion, result] { completion(result); });
    });
  });
}

bool shareAsRecorded(const PlatformError& error, const nlohmann::json& edit, const std::filesystem::path& recording,
                     const std::function<void(DeliverableResult)>& completion) {
  if (!mayShareAsRecorded(error, edit, recording)) return false;
  if (const auto& warn = RecordingPresenter::shared().showWarning)
    warn(L10n::localized(QStringLiteral("The pointer couldn't be drawn in")),
         L10n::localized(QStringLiteral("The recording was shared as it was captured, without the pointer. %@"),
                         {error.message()}),
         QStringLiteral("recording.share.failed"), 8);
  completion(Deliverable{recording, false});
  return true;
}

std::expected<void, PlatformError> copyFileURLToPasteboard(const std::filesystem::path& file) {
  if (!StoreFiles::isRegularFile(file)) return std::unexpected(missingFile());
  const auto url = QUrl::fromLocalFile(QString::fromStdString(file.string()));
  const auto type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(file.string()));
  struct stat info {};
  const bool inlines = type.isValid() && !type.isDefault() && ::stat(file.c_str(), &info) == 0 &&
                       info.st_size <= inlineClipboardLimit;
  auto data = std::make_unique<FileClipboardData>(file, inlines ? type.name() : QString());
  FileListData::set(*data, {url});
  if (!FileListData::putOnClipboard(std::move(data), {url}))
    return std::unexpected(toPlatformError(CaptureError::imageUnavailable()));
  return {};
}

void copy(const QUuid& id, CaptureStore& store, const AppSettings& settings,
          std::function<void(std::optional<PlatformError>)> done) {
  auto completion = asMediaJob(std::move(done));
  auto item = lookUpRecording(id, store);
  if (!item) return completion(missingFile());
  const auto ticket = ClipboardRequest::begin();
  const QString name = fileName(item->entry, settings);
  deliverableFile(id, store, [id, name, ticket, completion = std::move(completion)](DeliverableResult deliverable) {
    if (!deliverable) return completion(deliverable.error());
    withDragCopy([id, name, file = deliverable->url] { return dragCopy(file, id, name); },
                 [ticket, completion](const std::expected<std::filesystem::path, PlatformError>& chosen) {
                   // A copy that failed is said so: the history's own file would go with the item.
                   if (!chosen) return completion(chosen.error());
                   auto written = ticket.perform([&] { return copyFileURLToPasteboard(*chosen); });
                   completion(written ? std::nullopt : std::optional<PlatformError>(written.error()));
                 });
  });
}

void announceCopied(const std::optional<PlatformError>& error, CaptureStore& store, const QUuid& id,
                    std::function<void()> then) {
  if (error) return CaptureUI::present(*error);
  const auto entry = store.entry(id);
  std::optional<QString> detail;
  if (entry && entry->byteCount) detail = Format::bytes(*entry->byteCount);
  showActionToast(L10n::localized(QStringLiteral("Video Copied")), detail, QStringLiteral("doc.on.doc"));
  if (then) then();
}

void copyAndAnnounce(const QUuid& id, CaptureStore& store, const AppSettings& settings, std::function<void()> then) {
  copy(id, store, settings, [&store, id, then = std::move(then)](std::optional<PlatformError> error) {
    announceCopied(error, store, id, then);
  });
}

void reportSaved(const std::expected<std::filesystem::path, PlatformError>& result) {
  if (!result) return CaptureUI::present(result.error());
  // A save reported done whose file is gone is no success.
  if (!StoreFiles::isRegularFile(*result)) return CaptureUI::present(missingFile());
  showActionToast(L10n::localized(QStringLiteral("Saved")), QString::fromStdString(result->filename().string()),
                  QStringLiteral("square.and.arrow.down"));
}

void saveToFolder(const QUuid& id, CaptureStore& store, const AppSettings& settings) {
  saveToFolder(id, store, settings,
               [](std::expected<std::filesystem::path, PlatformError> result) { reportSaved(result); });
}

void saveAs(const QUuid& id, CaptureStore& store, const AppSettings& settings) {
  auto item = lookUpRecording(id, store);
  if (!item) return CaptureUI::present(item.error());
  const auto& choose = RecordingPresenter::shared().chooseDestination;
  if (!choose) return;
  const QString ext = item->entry.isGIF() ? QStringLiteral("gif") : QStringLiteral("mp4");
  const QString recordedExt = QString::fromStdString(item->recording.extension().string());
  std::optional<std::filesystem::path> start;
  std::error_code error;
  if (const auto folder = settings.recordingFolder(); std::filesystem::exists(folder, error)) start = folder;
  const auto chosen = choose(fileName(item->entry, settings) + recordedExt, ext, start);
  if (!chosen || chosen->empty()) return;
  save(id, *chosen, store, [](std::expected<std::filesystem::path, PlatformError> result) { reportSaved(result); });
}

bool canMakeGIF() { return bool(RecordingHooks::makeGIF()); }

void makeGIF(const QUuid& id, bool saving, CaptureStore& store, const AppSettings& settings) {
  auto item = lookUpRecording(id, store);
  if (!item) return;
  // A GIF recording is not rendered again: it is handed out as recorded.
  if (item->entry.isGIF()) {
    if (saving) return saveToFolder(id, store, settings);
    return copy(id, store, settings,
                [&store, id](std::optional<PlatformError> error) { announceCopied(error, store, id); });
  }
  if (!canMakeGIF()) return;
  const auto folder = settings.recordingFolder();
  const QString name = fileName(item->entry, settings);
  // Only a copy takes a ticket: a save must not make a pending copy look stale.
  std::optional<ClipboardRequest> ticket;
  if (!saving) ticket = ClipboardRequest::begin();
  const auto edit = item->entry.videoEdit.value_or(RecordingLibrary::defaultVideoEdit());
  RecordingHooks::makeGIF()(
      item->recording, edit,
      [id, saving, folder, name, ticket, recording = item->recording, end = MediaWork::begin()](
          std::expected<std::filesystem::path, PlatformError> rendered) {
        // The render is over; a save's copy below counts as a job of its own.
        const auto ended = qScopeGuard([&end] { end(); });
        if (rendered && !StoreFiles::isRegularFile(*rendered)) rendered = std::unexpected(missingFile());
        if (!rendered) return CaptureUI::present(rendered.error());
        const auto gif = *rendered;
        if (saving) {
          QThreadPool::globalInstance()->start([gif, folder, name, recording, copying = MediaWork::begin()] {
            auto result = copyIntoFolder(gif, folder, name, QStringLiteral("gif"));
            removeFile(gif, recording);
            copying();
            MainQueue::async([result] { reportSaved(result); });
          });
          return;
        }
        // The render moves into the drag folder under the user's name; without one it goes on the clipboard itself.
        withDragCopy(
            [gif, id, name, recording]() -> std::expected<std::filesystem::path, PlatformError> {
              // The render is no history file: when no copy is made it goes itself.
              const auto copied = dragCopy(gif, id, name);
              if (!copied || *copied == gif) return gif;
              removeFile(gif, recording);
              return *copied;
            },
            [ticket, recording, copying = MediaWork::begin()](
                const std::expected<std::filesystem::path, PlatformError>& chosen) {
              const auto ended = qScopeGuard([&copying] { copying(); });
              auto written = ticket->perform([&] { return copyFileURLToPasteboard(*chosen); });
              if (!written) {
                removeFile(*chosen, recording);
                return CaptureUI::present(written.error());
              }
              showActionToast(L10n::localized(QStringLiteral("GIF Copied")), std::nullopt,
                              QStringLiteral("doc.on.doc"));
            });
      });
}

void openInEditor(const QUuid& id, CaptureStore& store) {
  if (const auto& open = RecordingHooks::openEditor()) return open(id);
  const auto recording = store.mediaURL(id, nullptr);
  if (!recording) return CaptureUI::present(missingFile());
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(recording->string())));
}

QString fileName(const CaptureEntry& entry, const AppSettings& settings) {
  const QString pattern = entry.isRecording() ? settings.recordingFilenameTemplate() : settings.filenameTemplate();
  return FileNaming::render(pattern, entry.createdAt, entry.sourceApp.value_or(QString()), entry.title,
                            QSizeF(double(entry.pixelWidth), double(entry.pixelHeight)), std::nullopt);
}

bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat first {}, second {};
  if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
      first.st_ino == second.st_ino)
    return true;
  std::error_code error;
  return std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error);
}

void removeFile(const std::filesystem::path& file, const std::filesystem::path& other) {
  if (isSameFile(file, other)) return;
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

}  // namespace RecordingActions
}  // namespace pictavo
