#include "library/library_actions.h"

#include "capture/delivery/quick_drag.h"
#include "capture/store/capture_error.h"
#include "capture/store/capture_work.h"
#include "capture/store/recording_actions.h"
#include "foundation/clipboard/clipboard_request.h"
#include "foundation/clipboard/file_list_data.h"
#include "foundation/l10n/l10n.h"
#include "platform/dispatch/dispatch_queue.h"

#include <QMimeData>
#include <QUrl>

#include <cerrno>

namespace pictavo::LibraryActions {
namespace {

struct CopyFilesJob {
  std::vector<QUuid> ids;
  std::size_t next = 0;
  QList<QUrl> files;
  ClipboardRequest ticket = ClipboardRequest::begin();
  CaptureStore* store = nullptr;
  const AppSettings* settings = nullptr;
  Present present;
  Toast toast;
  std::function<void()> completion;

  void finish() {
    if (completion) completion();
  }
  void fail(const PlatformError& error) {
    present(error);
    finish();
  }
};

void writeClipboard(const std::shared_ptr<CopyFilesJob>& job) {
  const auto written = job->ticket.perform([&]() -> std::expected<void, PlatformError> {
    auto data = std::make_unique<QMimeData>();
    FileListData::set(*data, job->files);
    if (!FileListData::putOnClipboard(std::move(data), job->files))
      return std::unexpected(toPlatformError(CaptureError::imageUnavailable()));
    return {};
  });
  if (!written) return job->fail(written.error());
  const int count = static_cast<int>(job->ids.size());
  job->toast(count == 1 ? L10n::localized(QStringLiteral("Copied as a file"))
                        : L10n::localized(QStringLiteral("Copied %d files"), {count}));
  job->finish();
}

void copyNext(const std::shared_ptr<CopyFilesJob>& job);

void copySource(const std::shared_ptr<CopyFilesJob>& job, const CaptureEntry& entry,
                const RecordingActions::Deliverable& source) {
  const QString name = RecordingActions::fileName(entry, *job->settings);
  const QString ext = QString::fromStdString(source.url.extension().string()).mid(1);
  // After the capture work already waiting (a save of this very item), and counted as capture work so that its
  // notice shows while a large file is copied; copied beside that work, never holding a later save up.
  CaptureWork::afterPending([job, source, id = entry.id, name, ext] {
    CaptureWork::beginQueued(L10n::localized(QStringLiteral("Preparing screenshot…")));
    QuickDrag::copyDelivered(source.url, source.temporary, id, name, ext,
                             [job](std::expected<std::filesystem::path, PlatformError> copied) {
                               MainQueue::async([job, copied] {
                                 CaptureWork::finishOne();
                                 if (!copied) return job->fail(copied.error());
                                 job->files.push_back(QUrl::fromLocalFile(QString::fromStdString(copied->string())));
                                 ++job->next;
                                 copyNext(job);
                               });
                             });
  });
}

void copyNext(const std::shared_ptr<CopyFilesJob>& job) {
  // Once the clipboard changed under the job, the user has moved on: stop without a word.
  if (!job->ticket.isCurrent()) return job->finish();
  if (job->next == job->ids.size()) return writeClipboard(job);
  const QUuid id = job->ids[job->next];
  const auto entry = job->store->entry(id);
  if (!entry) return job->fail(PlatformError::posix(ENOENT, job->store->folderURL(id)));
  if (!entry->isRecording()) return copySource(job, *entry, {job->store->imageURL(id), false});
  RecordingActions::deliverableFile(id, *job->store, [job, entry = *entry](RecordingActions::DeliverableResult result) {
    if (!result) return job->fail(result.error());
    copySource(job, entry, *result);
  });
}

}  // namespace

void copyAsFiles(const std::vector<QUuid>& ids, CaptureStore& store, const AppSettings& settings, Present present,
                 Toast toast, std::function<void()> completion) {
  if (ids.empty()) return;
  auto job = std::make_shared<CopyFilesJob>();
  job->ids = ids;
  job->store = &store;
  job->settings = &settings;
  job->present = std::move(present);
  job->toast = std::move(toast);
  job->completion = std::move(completion);
  copyNext(job);
}

}  // namespace pictavo::LibraryActions
