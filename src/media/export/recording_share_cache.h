#pragma once

#include "media/export/video_export_error.h"
#include "media/export/video_export_settings.h"
#include "media/scene/video_edit.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pictavo {

// One running share render and everyone waiting for it.
class RecordingShareJob {
 public:
  using Result = std::expected<std::filesystem::path, VideoExportError>;
  using Completion = std::function<void(Result)>;

  // Called from the render's own thread with its result, before the completions run on the main thread; the
  // file stays where it is until they have. Any thread.
  void reportMade(const Result& result);
  // Ignored once cancelled; clamped to 0...1, NaN as 1.
  void setFraction(double fraction);
  // Runs at once when the job is already cancelled; otherwise replaces the stop action.
  void onStop(std::function<void()> stop);
  double fraction() const { return fraction_; }
  bool isCancelled() const { return cancelled_; }

 private:
  friend struct RecordingShareCacheState;
  std::vector<Completion> completions_;
  // Beside `completions_`, one per request (empty when it asked for none); guarded, as the render's thread reads them.
  std::mutex madeLock_;
  std::vector<Completion> made_;
  double fraction_ = 0;
  bool cancelled_ = false;
  std::function<void()> stop_;
};

// The share-ready copy of an edited recording, kept beside it as "shared.mp4" with the key that made it in
// "shared.json": handed out again while the edit and settings stay the same; requests for a render in progress
// wait for it. Main thread only, apart from the sweep's file work and `reportMade`.
namespace RecordingShareCache {

using Result = RecordingShareJob::Result;
using Completion = RecordingShareJob::Completion;
// Renders `source` with `edit` and calls `finish` once, on the main thread.
using Render = std::function<void(const std::filesystem::path& source, const VideoEdit& edit,
                                  std::function<void(Result)> finish)>;

inline constexpr int rendersKept = 10;
inline constexpr double maximumAge = 604'800;
inline constexpr int pillDelayMilliseconds = 300;
// Takes one request back: its completion is never called, and a render nobody else waits for stops and leaves no
// file. Calling it after the answer does nothing.
using Withdrawal = std::function<void()>;

// The edit's JSON with sorted keys, a line feed, then the settings text.
QByteArray keyBytes(const VideoEdit& edit, const QString& settingsText);

// Empty when the answer came at once. `made`, when given, hears a render's result first, from the render's thread
// (`RecordingShareJob::reportMade`); it may still be called once while the request is being withdrawn.
Withdrawal prepare(const std::filesystem::path& recording, const VideoEdit& edit, const QString& settingsText,
                   const Render& render, Completion completion, Completion made = {});
// The job whose render is being started right now.
std::shared_ptr<RecordingShareJob> currentJob();
// A job for a render started outside `prepare`, and its finish function.
std::pair<std::shared_ptr<RecordingShareJob>, std::function<void(Result)>> temporaryJob(Completion completion);
void cancelAll();
int jobCount();
// Keeps the ten newest share renders of the history folder's recordings, none older than seven days.
void sweep(const std::filesystem::path& historyFolder, const QDateTime& now = QDateTime::currentDateTimeUtc(),
           std::function<void()> completion = {});
void remove(const std::filesystem::path& recordingFolder);
// True when the edit differs from the recording only by what is drawn over it (pointer, click rings, key cards):
// sharing the recording as captured then loses only those.
bool needsRender(const VideoEdit& edit);

// The pill that shows running renders (count, mean fraction), installed by the interface: its show and hide, and
// the window number of its panel while it is on screen, which screen recordings leave out.
void setPill(std::function<void(int count, double fraction)> show, std::function<void()> hide,
             std::function<std::optional<std::uint32_t>()> visibleWindow);
// The pill's window while it is on screen.
std::optional<std::uint32_t> visiblePillWindow();

// The history's render for sharing: a movie of the edit into a fresh quick-export folder, fed to the current job.
void renderForSharing(const std::filesystem::path& source, const VideoEdit& edit, std::function<void(Result)> finish);
// The settings of that render: the standard codec and quality at the recording's own frame rate (the one its events
// name), so the copy a 60 fps recording is saved or handed out as plays at 60.
VideoExportSettings sharingSettings();
// Their text for the cache key: codec, quality and "events" for the frame rate its events name.
QString sharingSettingsText();

}  // namespace RecordingShareCache
}  // namespace pictavo
