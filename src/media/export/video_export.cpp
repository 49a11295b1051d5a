#include "media/export/video_export.h"

#include "foundation/files/disk_space.h"
#include "foundation/l10n/l10n.h"
#include "foundation/media_work/media_work.h"
#include "media/export/partial_exports.h"
#include "media/export/progress_throttle.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/files/file_ops.h"

#include <QUuid>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <cerrno>
#include <unistd.h>

namespace pictavo::VideoExport {

namespace {

// The destination names the recording itself: the same file through any link or "..".
bool namesSource(const std::filesystem::path& source, const std::filesystem::path& destination) {
  struct stat a {}, b {};
  if (::stat(source.c_str(), &a) == 0 && ::stat(destination.c_str(), &b) == 0)
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  std::error_code error;
  const auto left = std::filesystem::weakly_canonical(source, error);
  const auto right = std::filesystem::weakly_canonical(destination, error);
  return !error && left == right;
}

// Moves the finished partial file to the destination in one step; an existing file is swapped out and removed.
std::expected<void, VideoExportError> place(const std::filesystem::path& partial,
                                            const std::filesystem::path& destination) {
  const int fd = ::open(partial.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(VideoExportError::system(errno, destination));
  const auto synced = FileOps::syncFile(fd, partial);
  ::close(fd);
  if (!synced) return std::unexpected(VideoExportError::system(synced.error().code, destination));
  if (::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EEXIST) return std::unexpected(VideoExportError::system(errno, destination));
    if (::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, destination.c_str(), RENAME_EXCHANGE) != 0)
      return std::unexpected(VideoExportError::system(errno, destination));
    ::unlink(partial.c_str());  // now the old file
  }
  (void)FileOps::syncFolder(destination.parent_path());
  return {};
}

std::shared_ptr<VideoExportTask> start(const std::filesystem::path& source, const std::filesystem::path& destination,
                                       Writer write, Progress progress, Completion completion,
                                       std::optional<std::int64_t> needed = std::nullopt, Finished finished = {},
                                       QString subject = {}) {
  auto task = std::make_shared<VideoExportTask>();
  // Named for the user by the file it writes, should the end of the session cut it short.
  if (subject.isEmpty()) subject = QString::fromStdString(destination.filename().string());
  // Held by the media work, so quitting waits for the export or cancels it, and the partial file goes with it.
  MediaWork::spawn(
      QStringLiteral("Orbeni.VideoExport.run"),
      [destination, source, task, write = std::move(write), progress = std::move(progress),
       completion = std::move(completion), needed, finished = std::move(finished)]() mutable {
        exportTask(destination, source, task, std::move(write), std::move(progress), std::move(completion), needed,
                   finished);
      },
      [task] { task->cancel(); }, MediaWork::Priority::background, std::move(subject));
  return task;
}

Writer gifWriterFor(const std::filesystem::path& source, const VideoEdit& edit, Events events, int framesPerSecond,
                    VideoResolution resolution) {
  return [source, edit, events = std::move(events), framesPerSecond, resolution](
             VideoExportTask& task, const std::filesystem::path& partial,
             const std::function<void(double)>& progress) -> std::expected<void, VideoExportError> {
    const auto& writer = gifWriter();
    if (!writer)
      return std::unexpected(VideoExportError::failed(QStringLiteral("%1: %2").arg(
          L10n::localized(QStringLiteral("GIF export")), L10n::localized(QStringLiteral("Not available yet")))));
    return writer(source, edit, events, framesPerSecond, resolution, partial, task, progress);
  };
}

Writer movieWriterFor(const std::filesystem::path& source, const VideoEdit& edit, Events events,
                      const VideoExportSettings& settings) {
  return [source, edit, events = std::move(events), settings](VideoExportTask& task,
                                                              const std::filesystem::path& partial,
                                                              const std::function<void(double)>& progress) {
    return writeMovie(source, edit, events, settings, partial, task, progress);
  };
}

}  // namespace

GIFWriter& gifWriter() {
  static GIFWriter writer;
  return writer;
}

std::filesystem::path partialURL(const std::filesystem::path& destination) {
  const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  std::string name = "." + uuid.toStdString() + ".partial";
  if (destination.has_extension()) name += destination.extension().string();
  return destination.parent_path() / name;
}

std::shared_ptr<VideoExportTask> export_(const std::filesystem::path& source, const VideoEdit& edit, Events events,
                                         const VideoExportSettings& settings, const std::filesystem::path& destination,
                                         Progress progress, Completion completion) {
  if (settings.format == RecordingFormat::gif)
    return start(source, destination,
                 gifWriterFor(source, edit, std::move(events), settings.framesPerSecond, settings.resolution),
                 std::move(progress), std::move(completion), 0);
  return start(source, destination, movieWriterFor(source, edit, std::move(events), settings), std::move(progress),
               std::move(completion));
}

std::shared_ptr<VideoExportTask> startQuickExport(const std::filesystem::path& source, const VideoEdit& edit,
                                                  Events events, int framesPerSecond, VideoResolution resolution,
                                                  const std::filesystem::path& destination, Progress progress,
                                                  Completion completion) {
  return start(source, destination, gifWriterFor(source, edit, std::move(events), framesPerSecond, resolution),
               std::move(progress), std::move(completion), 0);
}

std::shared_ptr<VideoExportTask> runForSharing(const std::filesystem::path& source, const VideoEdit& edit,
                                               Events events, const VideoExportSettings& settings,
                                               const std::filesystem::path& destination, Progress progress,
                                               Completion completion, Finished finished) {
  return start(source, destination, movieWriterFor(source, edit, std::move(events), settings), std::move(progress),
               std::move(completion), std::nullopt, std::move(finished),
               L10n::localized(QStringLiteral("The movie for a shared link")));
}

void exportTask(const std::filesystem::path& destination, const std::filesystem::path& source,
                std::shared_ptr<VideoExportTask> task, Writer write, Progress progress, Completion completion,
                std::optional<std::int64_t> needed, const Finished& finished) {
  // Counted until the completion has run, not only while the thread does.
  std::function<void()> endWork = MediaWork::begin();
  auto throttle = std::make_shared<ProgressThrottle>(progress);
  const auto partial = partialURL(destination);
  const auto folder = destination.parent_path();
  Result result = [&]() -> Result {
    if (namesSource(source, destination)) return std::unexpected(VideoExportError::wouldOverwriteSource());
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return std::unexpected(VideoExportError::system(error.value(), folder));
    if (!needed) {
      const auto size = std::filesystem::file_size(source, error);
      needed = error ? 0 : std::int64_t(size / 4);
    }
    if (auto space = DiskSpace::ensureAvailable(*needed, folder); !space)
      return std::unexpected(VideoExportError::outOfSpace(folder));
    // Noted first, so that a process killed from here on leaves nothing behind after the next start.
    PartialExports::note(partial);
    // Made here so that nothing planted under the name is followed or overwritten.
    auto made = FileOps::createExclusive(partial, FileOps::userFileMode());
    // Named by the user's file, not by the partial one beside it.
    if (!made) return std::unexpected(VideoExportError::system(made.error().code, destination));
    ::close(*made);
    auto written = write(*task, partial, [throttle](double fraction) { throttle->report(fraction); });
    task->clearHandlers();
    if (!written) return std::unexpected(written.error());
    if (task->isCancelled()) return std::unexpected(VideoExportError::cancelled());
    if (auto placed = place(partial, destination); !placed) return std::unexpected(placed.error());
    return destination;
  }();
  if (!result) {
    ::unlink(partial.c_str());
    if (task->isCancelled()) result = std::unexpected(VideoExportError::cancelled());
  }
  PartialExports::forget(partial);
  if (finished) finished(result);
  MainQueue::async([result, progress = std::move(progress), completion = std::move(completion),
                    endWork = std::move(endWork)] {
    if (result && progress) progress(1.0);
    if (completion) completion(result);
    endWork();
  });
}

}  // namespace pictavo::VideoExport
