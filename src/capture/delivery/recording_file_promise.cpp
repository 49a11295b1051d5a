#include "capture/delivery/recording_file_promise.h"

#include "capture/delivery/quick_drag.h"
#include "capture/store/capture_store.h"
#include "capture/store/recording_actions.h"
#include "foundation/media_work/media_work.h"
#include "platform/dispatch/dispatch_queue.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThreadPool>
#include <QUrl>

namespace pictavo {
namespace {

const QString uriList = QStringLiteral("text/uri-list");
const QString gnomeFiles = QStringLiteral("x-special/gnome-copied-files");

}  // namespace

// Shared with the work in flight, so a promise dropped meanwhile leaves nothing dangling.
struct RecordingFilePromise::Making {
  std::vector<Part> parts;
  int pending = 0;
  bool abandoned = false;
  std::function<void()> endJob;

  void settle(std::size_t index, std::optional<std::filesystem::path> made) {
    parts[index].file = std::move(made);
    if (--pending == 0 && endJob) std::exchange(endJob, {})();
  }
};

RecordingFilePromise::RecordingFilePromise(std::vector<Part> parts, CaptureStore& store)
    : making_(std::make_shared<Making>()) {
  making_->parts = std::move(parts);
  std::vector<std::size_t> promised;
  for (std::size_t i = 0; i < making_->parts.size(); ++i)
    if (!making_->parts[i].file) promised.push_back(i);
  making_->pending = int(promised.size());
  if (promised.empty()) return;
  making_->endJob = MediaWork::begin();
  for (const std::size_t i : promised) {
    const Part& part = making_->parts[i];
    const QFileInfo named(part.name);
    RecordingActions::deliverableFile(
        part.id, store,
        [making = making_, i, id = part.id, base = named.completeBaseName(), ext = named.suffix(),
         recording = store.fileURL(part.id)](RecordingActions::DeliverableResult deliverable) {
          if (!deliverable) return making->settle(i, std::nullopt);
          if (making->abandoned) {
            if (deliverable->temporary) RecordingActions::removeFile(deliverable->url, recording);
            return making->settle(i, std::nullopt);
          }
          // A movie can be gigabytes: copied off the interface thread, never linked (a target may rewrite it).
          QThreadPool::globalInstance()->start([making, i, id, base, ext, recording, file = *deliverable] {
            auto made = QuickDrag::copyFile(file.url, id, base, ext);
            if (file.temporary) RecordingActions::removeFile(file.url, recording);
            MainQueue::async([making, i, made = std::move(made)] { making->settle(i, made); });
          });
        });
  }
}

RecordingFilePromise::~RecordingFilePromise() { making_->abandoned = true; }

QStringList RecordingFilePromise::formats() const { return {uriList, gnomeFiles}; }

bool RecordingFilePromise::hasFormat(const QString& mimeType) const { return formats().contains(mimeType); }

bool RecordingFilePromise::isDone() const { return making_->pending == 0; }

QStringList RecordingFilePromise::promisedNames() const {
  QStringList names;
  for (const Part& part : making_->parts)
    if (!part.name.isEmpty()) names << part.name;
  return names;
}

QVariant RecordingFilePromise::retrieveData(const QString& mimeType, QMetaType type) const {
  if (!hasFormat(mimeType)) return QMimeData::retrieveData(mimeType, type);
  const std::shared_ptr<Making> making = making_;
  // Every settling is posted to the main thread, which wakes this wait; input waits until it ends.
  while (making->pending > 0)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
  QList<QUrl> urls;
  for (const Part& part : making->parts)
    if (part.file) urls << QUrl::fromLocalFile(QString::fromStdString(part.file->string()));
  if (urls.isEmpty()) return {};
  QByteArray encoded;
  for (const QUrl& url : urls) encoded += url.toEncoded() + (mimeType == gnomeFiles ? "\n" : "\r\n");
  if (mimeType == gnomeFiles) return QByteArray("copy\n") + encoded.chopped(1);
  if (type.id() == QMetaType::QByteArray) return encoded;
  QList<QVariant> list;
  for (const QUrl& url : urls) list << url;
  return list;
}

}  // namespace pictavo
