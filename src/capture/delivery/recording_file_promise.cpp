#include "capture/delivery/recording_file_promise.h"

#include "capture/delivery/held_drop_requests.h"
#include "capture/delivery/quick_drag.h"
#include "capture/store/capture_store.h"
#include "capture/store/recording_actions.h"
#include "foundation/clipboard/file_list_data.h"
#include "foundation/media_work/media_work.h"
#include "foundation/presentation/capture_ui.h"
#include "platform/dispatch/dispatch_queue.h"
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <mutex>

namespace pictavo {
namespace {

const QString uriList = QStringLiteral("text/uri-list");
const QString& gnomeFiles = FileListData::copiedFilesType;

}  // namespace

// Shared with the work in flight, so a promise dropped meanwhile leaves nothing dangling. Renders and copies
// settle their parts from their workers; the last one tells the promise on the main queue.
struct RecordingFilePromise::Making : std::enable_shared_from_this<Making> {
  enum class Stage { rendering, copying, settled };

  std::mutex lock;
  std::vector<Part> parts;
  std::vector<Stage> stages;
  std::vector<std::optional<PlatformError>> failures;
  std::vector<RecordingHooks::Withdrawal> withdrawals;  // main thread
  int pending = 0;
  std::function<void()> endJob;
  // Main thread: the promise while it lives, whether a drop asked for its files, failures told so far.
  const RecordingFilePromise* owner = nullptr;
  bool asked = false;
  std::size_t told = 0;

  // Moves a part on from `from`; false when it had left that stage already (a render taken back).
  bool advance(std::size_t index, Stage from, Stage to, std::optional<std::filesystem::path> made = std::nullopt,
               std::optional<PlatformError> failure = std::nullopt) {
    bool last = false;
    {
      std::scoped_lock guard(lock);
      if (stages[index] != from) return false;
      stages[index] = to;
      if (to == Stage::settled) {
        parts[index].file = std::move(made);
        failures[index] = std::move(failure);
        // Ended under the lock: whoever sees the last part made sees the job ended too.
        last = --pending == 0;
        if (last && endJob) std::exchange(endJob, {})();
      }
    }
    if (last) MainQueue::async([making = shared_from_this()] { making->settled(); });
    return true;
  }
  bool done() {
    std::scoped_lock guard(lock);
    return pending == 0;
  }
  // Main thread: held requests answered, and what failed told when a drop asked for it.
  void settled() {
    if (!owner) return;
    if (HeldDropRequests::release(owner) > 0) asked = true;
    if (asked) tellFailures();
  }
  void tellFailures() {
    std::vector<PlatformError> untold;
    {
      std::scoped_lock guard(lock);
      for (const auto& failure : failures)
        if (failure) untold.push_back(*failure);
    }
    // Shown after the request that asked has been answered.
    for (std::size_t i = std::exchange(told, untold.size()); i < untold.size(); ++i)
      MainQueue::async([failure = untold[i]] { CaptureUI::present(failure); });
  }
  void settleCopy(std::size_t index, std::expected<std::filesystem::path, PlatformError> copied) {
    if (copied) advance(index, Stage::copying, Stage::settled, *copied);
    else advance(index, Stage::copying, Stage::settled, std::nullopt, copied.error());
  }
};

RecordingFilePromise::RecordingFilePromise(std::vector<Part> parts, CaptureStore& store)
    : making_(std::make_shared<Making>()) {
  using Stage = Making::Stage;
  making_->owner = this;
  making_->parts = std::move(parts);
  std::vector<std::size_t> promised;
  for (std::size_t i = 0; i < making_->parts.size(); ++i) {
    making_->stages.push_back(making_->parts[i].file ? Stage::settled : Stage::rendering);
    if (!making_->parts[i].file) promised.push_back(i);
  }
  making_->failures.resize(making_->parts.size());
  making_->pending = int(promised.size());
  if (promised.empty()) return;
  making_->endJob = MediaWork::begin();
  HeldDropRequests::holdFor(this, [making = making_.get()] { return !making->done(); },
                            [making = making_.get()] {
                              making->asked = true;
                              if (making->done()) making->tellFailures();
                            });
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
            making->advance(i, Stage::rendering, Stage::settled, std::nullopt,
                            deliverable ? std::nullopt : std::optional(deliverable.error()));
            return;
          }
          QuickDrag::copyDelivered(deliverable->url, deliverable->temporary, id, base, ext,
                                   [making, i](std::expected<std::filesystem::path, PlatformError> made) {
                                     making->settleCopy(i, std::move(made));
                                   });
        },
        // A render's deliverable, from the thread that finished it: copied here and now, since the answer that
        // follows on the main queue moves the file.
        [making = making_, i, id = part.id, base, ext](RecordingActions::DeliverableResult deliverable) {
          if (!deliverable) {
            making->advance(i, Stage::rendering, Stage::settled, std::nullopt, deliverable.error());
            return;
          }
          if (!making->advance(i, Stage::rendering, Stage::copying)) return;
          making->settleCopy(i, QuickDrag::copyFileReporting(deliverable->url, id, base, ext));
        }));
  }
}

RecordingFilePromise::~RecordingFilePromise() {
  making_->owner = nullptr;
  // Nobody can ask any more: renders still running are taken back and their parts end unmade.
  for (const auto& withdraw : std::exchange(making_->withdrawals, {}))
    if (withdraw) withdraw();
  for (std::size_t i = 0; i < making_->parts.size(); ++i)
    making_->advance(i, Making::Stage::rendering, Making::Stage::settled);
  // Requests still held get Qt's answer for data that is gone.
  HeldDropRequests::forget(this);
}

// Once nothing came of it, no file list is offered: a drop target hears a refusal rather than an empty list.
QStringList RecordingFilePromise::formats() const {
  std::scoped_lock guard(making_->lock);
  const bool any = making_->pending > 0 || std::ranges::any_of(making_->parts, 
                                                             [](const Part& part) { return part.file.has_value(); });
  return any ? QStringList{uriList, gnomeFiles} : QStringList();
}

bool RecordingFilePromise::hasFormat(const QString& mimeType) const { return formats().contains(mimeType); }

bool RecordingFilePromise::isDone() const { return making_->done(); }

QStringList RecordingFilePromise::promisedNames() const {
  QStringList names;
  for (const Part& part : making_->parts)
    if (!part.name.isEmpty()) names << part.name;
  return names;
}

QVariant RecordingFilePromise::retrieveData(const QString& mimeType, QMetaType type) const {
  if (mimeType != uriList && mimeType != gnomeFiles) return QMimeData::retrieveData(mimeType, type);
  Making& making = *making_;
  QList<QUrl> urls;
  bool done = false;
  {
    std::scoped_lock guard(making.lock);
    for (const Part& part : making.parts)
      if (part.file) urls << QUrl::fromLocalFile(QString::fromStdString(part.file->string()));
    done = making.pending == 0;
  }
  making.asked = true;
  if (done) making.tellFailures();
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
