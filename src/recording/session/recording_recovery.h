#pragma once

#include "capture/engine/recording/recording_folder_info.h"
#include "capture/store/capture_entry.h"
#include "recording/session/recovered_recording.h"

#include <QSizeF>
#include <QString>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

// The in-progress folders recordings are written into, and the repair of those a crash or power loss left
// behind: no recording is ever lost.
namespace RecordingRecovery {

using Info = RecordingFolderInfo;

inline constexpr const char* videoFileName = "recording.mp4";
inline constexpr const char* infoFileName = RecordingFolderInfo::fileName;
inline constexpr const char* copyFileName = "recovered.mp4";
inline const QString recoveredNotification = QStringLiteral("Orbeni.recordingsRecovered");

// "Orbeni/Recordings-in-progress" in Application Support; never created here.
std::filesystem::path directory();
// "Recordings-damaged" beside `root`: folders whose movie exists but cannot be repaired are kept there for
// the user, never scanned again.
std::filesystem::path damagedDirectory(const std::filesystem::path& root);

// What a probe learns of a movie.
struct Media {
  double duration = 0;  // above 0
  QSizeF pixelSize;     // of the first video track
  int audioTracks = 0;
};

inline constexpr std::chrono::seconds probeLimit{30};
inline constexpr std::chrono::seconds remuxLimit{120};

// Set once the work should give up early (quitting): a probe or remux in progress stops at its next read.
using StopFlag = std::atomic<bool>;

// None without a video track, without a duration above 0, unreadable, not answered within `limit`, or stopped.
std::optional<Media> probe(const std::filesystem::path& movie, std::chrono::milliseconds limit = probeLimit,
                           const StopFlag* stop = nullptr);
// Copies every stream's samples into a new MP4 with its index first; false when it fails, runs past `limit` or
// is stopped.
bool remux(const std::filesystem::path& source, const std::filesystem::path& destination,
           std::chrono::milliseconds limit = remuxLimit, const StopFlag* stop = nullptr);
// The probe repairs use: `probe` unless a test replaces it.
using Prober = std::function<std::optional<Media>(const std::filesystem::path& movie, const StopFlag* stop)>;
Prober& prober();

// What a folder holds when it cannot be repaired; `interrupted` when the work was stopped first, which leaves
// the folder for the next launch.
enum class Verdict { repaired, noMovie, unplayable, interrupted };
struct Repair {
  Verdict verdict = Verdict::noMovie;
  std::optional<RecoveredRecording> recording;
};
// Repairs one session folder in place. Blocks while it probes and remuxes: never on the main thread.
Repair repair(const std::filesystem::path& folder, const StopFlag* stop = nullptr);
// The repaired recording, none when the folder holds nothing playable.
std::optional<RecoveredRecording> recover(const std::filesystem::path& folder);
// For the screen recorder whose finishing failed.
std::optional<RecordingResult> recoverResult(const std::filesystem::path& folder);

// Repairs every leftover folder of `root` in name order; folders being written are skipped, folders without a
// movie deleted, unplayable ones moved aside. Sorted by start time. Once `stop` is set nothing is returned and
// the folders not yet judged stay as they are.
std::vector<RecoveredRecording> recoverAll(const std::filesystem::path& root, const StopFlag* stop = nullptr);

// Deletes the session folder holding `fileURL` when it is a direct child of `root` and not being written, and
// returns that folder. Any thread: the filing threads call it once the history holds the recording, then
// `forgetPending` on the main thread.
std::optional<std::filesystem::path> discardFolder(const std::filesystem::path& fileURL,
                                                   const std::filesystem::path& root);
// Main thread: drops the recordings waiting in `pending()` that came from `folder`.
void forgetPending(const std::filesystem::path& folder);

// Repaired recordings waiting to be filed; main thread only (checked in debug builds).
std::vector<RecoveredRecording>& pending();

// What filing does after a recording reached the history; the recording session fills them.
struct Hooks {
  // Tells the user a recording was repaired and filed; `remove` deletes it again.
  std::function<void(const CaptureEntry& entry, std::function<void()> remove, double duration)> announceRecovered;
  // Asks before deleting the history item; true when the user confirmed.
  std::function<void(const QUuid& entryID, std::function<void()> onConfirmed)> confirmDelete;

  // Every seam by name, for the start-up check that each is filled or waits for a named subsystem.
  template <class V>
  void forEachHook(V&& visit) {
    visit("announceRecovered", announceRecovered);
    visit("confirmDelete", confirmDelete);
  }
};
Hooks& hooks();

// Main thread, once at launch: observes the recovered notification, then scans `directory()` off the main
// thread as media work that quitting can stop. Returns at once.
void recoverAtLaunch();
// Main thread: stops the launch scan if it still runs; what it had not filed waits for the next launch.
void stopLaunchScan();
// Files everything pending through the recording library on a thread of its own, then announces each filed
// recording on the main thread. Call on the main thread.
void fileRecovered();

}  // namespace RecordingRecovery
}  // namespace pictavo
