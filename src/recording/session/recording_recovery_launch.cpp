#include "recording/session/recording_recovery.h"

#include "capture/store/capture_store.h"
#include "foundation/media_work/media_work.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/notifications/notification_center.h"
#include "recording/session/recording_library_calls.h"
#include "recording/session/recording_services.h"

#include <memory>

namespace pictavo::RecordingRecovery {

namespace {

// The running launch scan's stop; main thread. The scan holds its own reference.
std::shared_ptr<StopFlag>& launchScanStop() {
  static std::shared_ptr<StopFlag> stop;
  return stop;
}

void raise(StopFlag& stop) {
  stop.store(true);
  stop.notify_all();
}

}  // namespace

void recoverAtLaunch() {
  // Registered before the scan starts, so its announcement cannot be missed; kept for the whole run.
  static NotificationCenter::Observation observation = NotificationCenter::defaultCenter().addObserver(
      recoveredNotification, [](const Notification&) { fileRecovered(); });
  auto stop = std::make_shared<StopFlag>(false);
  launchScanStop() = stop;
  // Probes and remuxes can take minutes: media work, which quitting stops and the end of the process waits for.
  MediaWork::spawn(
      QStringLiteral("Orbeni.RecordingRecovery.scan"),
      [root = directory(), stop] {
        std::vector<RecoveredRecording> recovered = recoverAll(root, stop.get());
        if (recovered.empty() || stop->load()) return;
        MainQueue::async([recovered = std::move(recovered)] {
          pending().insert(pending().end(), recovered.begin(), recovered.end());
          NotificationCenter::defaultCenter().post(recoveredNotification, QVariant::fromValue(recovered));
        });
      },
      [stop] { raise(*stop); });
}

void stopLaunchScan() {
  if (const auto stop = std::exchange(launchScanStop(), nullptr)) raise(*stop);
}

void fileRecovered() {
  std::vector<RecoveredRecording> taken = std::exchange(pending(), {});
  if (taken.empty()) return;
  // Filing moves and syncs files: on a thread of its own, never the interface thread; announced back on it.
  MediaWork::spawn(
      QStringLiteral("Orbeni.RecordingFiling"),
      [taken = std::move(taken)] {
        std::vector<std::pair<CaptureEntry, double>> filed;
        std::vector<std::filesystem::path> discarded;
        for (const RecoveredRecording& recording : taken) {
          // A refused recording keeps its repaired folder and is filed at the next launch, dated when it was made.
          const auto entry = RecordingLibraryCalls::addRecording(RecordingServices::library(), recording.result,
                                                                 recording.title, recording.sourceApp,
                                                                 recording.startedAt);
          if (!entry) continue;
          if (auto folder = discardFolder(recording.result.fileURL, directory())) discarded.push_back(*folder);
          filed.emplace_back(*entry, recording.result.duration);
        }
        MainQueue::async([filed = std::move(filed), discarded = std::move(discarded)] {
          for (const auto& folder : discarded) forgetPending(folder);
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
