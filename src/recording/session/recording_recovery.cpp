#include "recording/session/recording_recovery.h"

#include "capture/engine/recording/events/recording_event_journal.h"
#include "capture/engine/recording/events/recording_events.h"
#include "capture/engine/recording/recording_camera_writer.h"
#include "capture/engine/recording/screen_recorder.h"
#include "capture/engine/recording/screen_recorder_registry.h"
#include "foundation/l10n/l10n.h"
#include "media/scene/video_edit.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/files/file_ops.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace pictavo::RecordingRecovery {
namespace {

bool recoveryFileExists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

void recoveryRemove(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

std::optional<Info> recoveryReadInfo(const std::filesystem::path& folder) {
  QFile file(QString::fromStdString((folder / infoFileName).string()));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return Info::fromJsonData(file.readAll());
}

QDateTime recoveryFolderCreation(const std::filesystem::path& folder) {
  const QDateTime birth = QFileInfo(QString::fromStdString(folder.string())).birthTime();
  return birth.isValid() ? birth.toUTC() : QDateTime::currentDateTimeUtc();
}

// The repaired copy takes the movie's name only once its bytes are on the disk, and the new name is synced
// too: a power cut right after a repair never leaves the only copy empty.
bool replaceWithCopy(const std::filesystem::path& copy, const std::filesystem::path& movie) {
  const int fd = ::open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = FileOps::syncFile(fd, copy).has_value();
  ::close(fd);
  if (!synced || ::rename(copy.c_str(), movie.c_str()) != 0) return false;
  (void)FileOps::syncFolder(movie.parent_path());
  return true;
}

// A probeable camera track is described in the events unless the camera was drawn into the movie.
std::optional<std::filesystem::path> recoveryCamera(const std::filesystem::path& folder,
                                                    const std::filesystem::path& eventsURL, const StopFlag* stop) {
  const auto camera = folder / RecordingCameraWriter::fileName;
  const auto media = recoveryFileExists(camera) ? prober()(camera, stop) : std::nullopt;
  if (stop && stop->load()) return std::nullopt;
  if (!media) {
    recoveryRemove(camera);
    return std::nullopt;
  }
  if (auto events = RecordingEvents::load(eventsURL); events && !events->camera && !events->inVideo.camera) {
    events->camera = RecordingEvents::Camera{QString::fromLatin1(RecordingCameraWriter::fileName),
                                             {media->pixelSize.width(), media->pixelSize.height()},
                                             true,
                                             std::nullopt,
                                             std::nullopt,
                                             std::nullopt};
    (void)events->write(eventsURL);
  }
  return camera;
}

}  // namespace

std::filesystem::path directory() {
  static const std::filesystem::path root = ScreenRecorder::defaultDirectory();
  return root;
}

std::filesystem::path damagedDirectory(const std::filesystem::path& root) {
  return RecordingFolders::standardized(root).parent_path() / "Recordings-damaged";
}

Repair repair(const std::filesystem::path& folder, const StopFlag* stop) {
  const auto stopped = [stop] { return stop && stop->load(); };
  RecordingFolderRoom::release(folder);
  const auto movie = folder / videoFileName;
  std::error_code error;
  const auto size = std::filesystem::is_regular_file(movie, error) ? std::filesystem::file_size(movie, error) : 0;
  if (error || size == 0) return {Verdict::noMovie, std::nullopt};
  auto media = prober()(movie, stop);
  if (stopped()) return {Verdict::interrupted, std::nullopt};
  if (!media) return {Verdict::unplayable, std::nullopt};
  const auto info = recoveryReadInfo(folder);

  const auto copy = folder / copyFileName;
  recoveryRemove(copy);
  if (remux(movie, copy, remuxLimit, stop)) {
    // The copy's facts describe the movie only once the copy has replaced it.
    if (const auto copied = prober()(copy, stop); copied && copied->duration > 0 && replaceWithCopy(copy, movie))
      media = copied;
  }
  recoveryRemove(copy);
  if (stopped()) return {Verdict::interrupted, std::nullopt};

  RecordingResult result;
  result.fileURL = movie;
  result.duration = media->duration;
  result.pixelSize = media->pixelSize;
  if (info) {
    result.hasMicrophone = info->hasMicrophone && media->audioTracks >= 1;
    result.hasSystemAudio = info->hasSystemAudio && media->audioTracks >= (info->hasMicrophone ? 2 : 1);
  }

  const auto eventsURL = folder / RecordingEvents::fileName;
  if (!recoveryFileExists(eventsURL)) {
    if (const auto events = RecordingEventJournal::replay(folder / RecordingEventJournal::fileName, media->duration)) {
      (void)events->write(eventsURL);
    }
  }
  result.cameraURL = recoveryCamera(folder, eventsURL, stop);
  if (stopped()) return {Verdict::interrupted, std::nullopt};
  if (recoveryFileExists(eventsURL)) result.eventsURL = eventsURL;
  if (result.eventsURL) {
    if (const auto edit = VideoEdit::initial(RecordingEvents::load(*result.eventsURL))) {
      result.edit = edit->toJsonText();
    }
  }
  result.stopReason =
      RecordingStopReason::failed(L10n::localized(QStringLiteral("Pictavo quit before the recording was finished.")));

  RecoveredRecording recovered;
  recovered.result = std::move(result);
  recovered.title = info ? info->title : L10n::localized(QStringLiteral("Recovered Recording"));
  recovered.sourceApp = info ? info->sourceApp : std::nullopt;
  recovered.startedAt = info ? info->startedAt : recoveryFolderCreation(folder);
  recovered.format = info ? info->format : RecordingFormat::video;
  recovered.folder = folder;
  return {Verdict::repaired, std::move(recovered)};
}

std::optional<RecoveredRecording> recover(const std::filesystem::path& folder) { return repair(folder).recording; }

std::optional<RecordingResult> recoverResult(const std::filesystem::path& folder) {
  auto recovered = recover(folder);
  if (!recovered) return std::nullopt;
  return std::move(recovered->result);
}

std::vector<RecoveredRecording> recoverAll(const std::filesystem::path& root, const StopFlag* stop) {
  std::vector<std::filesystem::path> folders;
  std::error_code error;
  for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    std::error_code statusError;
    // Links are left alone: only real folders of the root are repaired or deleted.
    const auto status = it->symlink_status(statusError);
    if (!statusError && std::filesystem::is_directory(status)) folders.push_back(it->path());
  }
  std::ranges::sort(folders, [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });

  std::vector<RecoveredRecording> recovered;
  for (const auto& folder : folders) {
    if (ScreenRecorder::isWriting(folder)) continue;
    Repair outcome = repair(folder, stop);
    std::error_code ignored;
    switch (outcome.verdict) {
      case Verdict::interrupted: return {};
      case Verdict::repaired:
        recovered.push_back(std::move(*outcome.recording));
        break;
      case Verdict::noMovie:
        std::filesystem::remove_all(folder, ignored);
        break;
      case Verdict::unplayable: {
        // A movie that exists may still be worth something to the user: kept, never deleted.
        const auto aside = damagedDirectory(root);
        std::filesystem::create_directories(aside, ignored);
        std::filesystem::rename(folder, aside / folder.filename(), ignored);
        break;
      }
    }
  }
  std::ranges::stable_sort(recovered, [](const auto& a, const auto& b) { return a.startedAt < b.startedAt; });
  return recovered;
}

std::optional<std::filesystem::path> discardFolder(const std::filesystem::path& fileURL,
                                                   const std::filesystem::path& root) {
  const auto folder = RecordingFolders::standardized(fileURL).parent_path();
  if (folder.parent_path() != RecordingFolders::standardized(root) || ScreenRecorder::isWriting(folder))
    return std::nullopt;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return folder;
}

void forgetPending(const std::filesystem::path& folder) {
  const auto standardized = RecordingFolders::standardized(folder);
  std::erase_if(pending(), [&](const RecoveredRecording& r) {
    return RecordingFolders::standardized(r.folder) == standardized;
  });
}

std::vector<RecoveredRecording>& pending() {
  Q_ASSERT_X(MainQueue::isMainThread(), "RecordingRecovery::pending", "touched off the main thread");
  static std::vector<RecoveredRecording> list;
  return list;
}

Hooks& hooks() {
  static Hooks installed;
  return installed;
}

}  // namespace pictavo::RecordingRecovery
