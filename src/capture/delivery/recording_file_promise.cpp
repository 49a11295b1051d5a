#include "capture/delivery/recording_file_promise.h"

#include "capture/delivery/quick_drag.h"
#include "capture/store/capture_store.h"
#include "capture/store/recording_actions.h"
#include "foundation/presentation/capture_ui.h"
#include "platform/dispatch/dispatch_queue.h"

#include <QEventLoop>
#include <QThreadPool>
#include <QFileInfo>
#include <QUrl>

namespace pictavo {
namespace {

const QString uriList = QStringLiteral("text/uri-list");
const QString gnomeFiles = QStringLiteral("x-special/gnome-copied-files");

}  // namespace

RecordingFilePromise::RecordingFilePromise(const QUuid& id, QString name, CaptureStore& store)
    : id_(id), name_(std::move(name)), store_(store) {}

QStringList RecordingFilePromise::formats() const { return {uriList, gnomeFiles}; }

bool RecordingFilePromise::hasFormat(const QString& mimeType) const { return formats().contains(mimeType); }

void RecordingFilePromise::materialise() const {
  if (tried_) return;
  tried_ = true;
  std::optional<RecordingActions::DeliverableResult> deliverable;
  QEventLoop loop;
  RecordingActions::deliverableFile(id_, store_, [&](RecordingActions::DeliverableResult result) {
    deliverable = std::move(result);
    loop.quit();
  });
  if (!deliverable) loop.exec();
  if (!*deliverable) return CaptureUI::present(deliverable->error());
  const QFileInfo named(name_);
  // A movie can be gigabytes: copied off the interface thread, which keeps serving events meanwhile.
  std::optional<std::optional<std::filesystem::path>> copied;
  QThreadPool::globalInstance()->start([&copied, &loop, url = (*deliverable)->url, id = id_,
                                        base = named.completeBaseName(), ext = named.suffix()] {
    auto made = QuickDrag::copyFile(url, id, base, ext, true);
    MainQueue::async([&copied, &loop, made] {
      copied = made;
      loop.quit();
    });
  });
  if (!copied) loop.exec();
  file_ = *copied;
  if ((*deliverable)->temporary) RecordingActions::removeFile((*deliverable)->url, store_.fileURL(id_));
}

QVariant RecordingFilePromise::retrieveData(const QString& mimeType, QMetaType type) const {
  if (!hasFormat(mimeType)) return QMimeData::retrieveData(mimeType, type);
  materialise();
  if (!file_) return {};
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file_->string()));
  if (mimeType == gnomeFiles) return QByteArray("copy\n") + url.toEncoded();
  if (type.id() == QMetaType::QByteArray) return url.toEncoded() + "\r\n";
  return QList<QVariant>{url};
}

}  // namespace pictavo
