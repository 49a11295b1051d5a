#include "capture/delivery/recording_file_promise.h"

#include "capture/delivery/quick_drag.h"
#include "capture/store/capture_store.h"
#include "capture/store/recording_actions.h"
#include "foundation/clipboard/file_list_data.h"
#include "foundation/media_work/media_work.h"
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace pictavo {
namespace {

const QString uriList = QStringLiteral("text/uri-list");
const QString& gnomeFiles = FileListData::copiedFilesType;

}  // namespace

// Shared with the work in flight, so a promise dropped meanwhile leaves nothing dangling. Renders and copies
// settle their parts from their workers, so a request waiting on the interface thread hears of them.
struct RecordingFilePromise::Making {
  enum class Stage { rendering, copying, settled };

  std::mutex lock;
  std::condition_variable settledOne;
  std::vector<Part> parts;
  std::vector<Stage> stages;
  std::vector<RecordingHooks::Withdrawal> withdrawals;  // main thread
  int pending = 0;
  std::function<void()> endJob;

  // Moves a part on from `from`; false when it had left that stage already (a render taken back).
  bool advance(std::size_t index, Stage from, Stage to, std::optional<std::filesystem::path> made = std::nullopt) {
    {
      std::scoped_lock guard(lock);
      if (stages[index] != from) return false;
      stages[index] = to;
      if (to == Stage::settled) {
        parts[index].file = std::move(made);
        // Ended under the lock: whoever sees the last part made sees the job ended too.
        if (--pending == 0 && endJob) std::exchange(endJob, {})();
      }
    }
    settledOne.notify_all();
    return true;
  }
};

RecordingFilePromise::RecordingFilePromise(std::vector<Part> parts, CaptureStore& store)
    : making_(std::make_shared<Making>()) {
  using Stage = Making::Stage;
  making_->parts = std::move(parts);
  std::vector<std::size_t> promised;
  for (std::size_t i = 0; i < making_->parts.size(); ++i) {
    making_->stages.push_back(making_->parts[i].file ? Stage::settled : Stage::rendering);
    if (!making_->parts[i].file) promised.push_back(i);
  }
  making_->pending = int(promised.size());
  if (promised.empty()) return;
  making_->endJob = MediaWork::begin();
  for (const std::size_t i : promised) {
    const Part& part = making_->parts[i];
    const QFileInfo named(part.name);
    const QString base = named.completeBaseName(), ext = named.suffix();
    making_->withdrawals.push_back(RecordingActions::deliverableFile(
        part.id, store,
        [making = making_, i, id = part.id, base, ext,
         recording = store.fileURL(part.id)](RecordingActions::DeliverableResult deliverable) {
          const bool copies = deliverable && making->advance(i, Stage::rendering, Stage::copying);
          if (!copies) {
            if (deliverable && deliverable->temporary) RecordingActions::removeFile(deliverable->url, recording);
            making->advance(i, Stage::rendering, Stage::settled);
            return;
          }
          QuickDrag::copyDelivered(deliverable->url, deliverable->temporary, id, base, ext,
                                   [making, i](std::expected<std::filesystem::path, PlatformError> made) {
                                     making->advance(i, Stage::copying, Stage::settled,
                                                     made ? std::optional(*made) : std::nullopt);
                                   });
        },
        // A render's deliverable, from the thread that finished it: copied here and now, since the answer that
        // follows on the main queue moves the file, and a request waiting on the interface thread hears of it.
        [making = making_, i, id = part.id, base, ext](RecordingActions::DeliverableResult deliverable) {
          if (!deliverable) {
            making->advance(i, Stage::rendering, Stage::settled);
            return;
          }
          if (!making->advance(i, Stage::rendering, Stage::copying)) return;
          auto copied = QuickDrag::copyFileReporting(deliverable->url, id, base, ext);
          making->advance(i, Stage::copying, Stage::settled, copied ? std::optional(*copied) : std::nullopt);
        }));
  }
}

RecordingFilePromise::~RecordingFilePromise() {
  // Nobody can ask any more: renders still running are taken back and their parts end unmade.
  for (const auto& withdraw : std::exchange(making_->withdrawals, {}))
    if (withdraw) withdraw();
  for (std::size_t i = 0; i < making_->parts.size(); ++i)
    making_->advance(i, Making::Stage::rendering, Making::Stage::settled);
}

QStringList RecordingFilePromise::formats() const { return {uriList, gnomeFiles}; }

bool RecordingFilePromise::hasFormat(const QString& mimeType) const { return formats().contains(mimeType); }

bool RecordingFilePromise::isDone() const {
  std::scoped_lock guard(making_->lock);
  return making_->pending == 0;
}

QStringList RecordingFilePromise::promisedNames() const {
  QStringList names;
  for (const Part& part : making_->parts)
    if (!part.name.isEmpty()) names << part.name;
  return names;
}

QVariant RecordingFilePromise::retrieveData(const QString& mimeType, QMetaType type) const {
  if (!hasFormat(mimeType)) return QMimeData::retrieveData(mimeType, type);
  Making& making = *making_;
  QList<QUrl> urls;
  {
    // Renders and copies settle from their own threads; nothing of the interface runs while this waits.
    std::unique_lock guard(making.lock);
    making.settledOne.wait_for(guard, requestWait, [&] {
      return std::ranges::all_of(making.stages, [](Making::Stage stage) { return stage == Making::Stage::settled; });
    });
    for (const Part& part : making.parts)
      if (part.file) urls << QUrl::fromLocalFile(QString::fromStdString(part.file->string()));
  }
  if (urls.isEmpty()) return {};
  if (mimeType == gnomeFiles) return FileListData::copiedFiles(urls);
  QByteArray encoded;
  for (const QUrl& url : urls) encoded += url.toEncoded() + "\r\n";
  if (type.id() == QMetaType::QByteArray) return encoded;
  QList<QVariant> list;
  for (const QUrl& url : urls) list << url;
  return list;
}

}  // namespace pictavo
