#include "recording/session/recording_recovery.h"

#include "capture/store/capture_store.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/notifications/notification_center.h"
#include "recording/session/recording_library_calls.h"
#include "recording/session/recording_services.h"

#include <QThreadPool>

namespace pictavo::RecordingRecovery {

void recoverAtLaunch() {
  // Registered before the scan starts, so its announcement cannot be missed; kept for the whole run.
  static NotificationCenter::Observation observation = NotificationCenter::defaultCenter().addObserver(
      recoveredNotification, [](const Notification&) { fileRecovered(); });
  QThreadPool::globalInstance()->start([root = directory()] {
    std::vector<RecoveredRecording> recovered = recoverAll(root);
    if (recovered.empty()) return;
    MainQueue::async([recovered = std::move(recovered)] {
      pending().insert(pending().end(), recovered.begin(), recovered.end());
      NotificationCenter::defaultCenter().post(recoveredNotification, QVariant::fromValue(recovered));
    });
  });
}

void fileRecovered() {
  std::vector<RecoveredRecording> taken = std::exchange(pending(), {});
  for (const RecoveredRecording& recording : taken) {
    // A refused recording keeps its repaired folder and is filed at the next launch.
    const auto entry =
        RecordingLibraryCalls::addRecording(RecordingServices::library(), recording.result, recording.title,
                                            recording.sourceApp);
    if (!entry) continue;
    discardFolder(recording.result.fileURL, directory());
    if (!hooks().announceRecovered) continue;
    const QUuid id = entry->id;
    auto remove = [id] {
      auto deleteEntry = [id] { (void)RecordingServices::store().delete_(id); };
      if (hooks().confirmDelete) hooks().confirmDelete(id, deleteEntry);
    };
    hooks().announceRecovered(*entry, remove, recording.result.duration);
  }
}

}  // namespace pictavo::RecordingRecovery
