#include "recording/session/recording_recovery.h"

#include "capture/store/capture_store.h"
#include "foundation/media_work/media_work.h"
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
  if (taken.empty()) return;
  // Filing moves and syncs files: on a thread of its own, never the interface thread; announced back on it.
  MediaWork::spawn(
      QStringLiteral("Orbeni.RecordingFiling"),
      [taken = std::move(taken)] {
        std::vector<std::pair<CaptureEntry, double>> filed;
        for (const RecoveredRecording& recording : taken) {
          // A refused recording keeps its repaired folder and is filed at the next launch.
          const auto entry = RecordingLibraryCalls::addRecording(RecordingServices::library(), recording.result,
                                                                 recording.title, recording.sourceApp);
          if (!entry) continue;
          discardFolder(recording.result.fileURL, directory());
          filed.emplace_back(*entry, recording.result.duration);
        }
        MainQueue::async([filed = std::move(filed)] {
          for (const auto& [entry, duration] : filed) {
            if (!hooks().announceRecovered) continue;
            const QUuid id = entry.id;
            auto remove = [id] {
              auto deleteEntry = [id] { (void)RecordingServices::store().delete_(id); };
              if (hooks().confirmDelete) hooks().confirmDelete(id, deleteEntry);
            };
            hooks().announceRecovered(entry, remove, duration);
          }
        });
      },
      {}, MediaWork::Priority::normal);
}

}  // namespace pictavo::RecordingRecovery
