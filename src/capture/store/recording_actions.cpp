#include "capture/store/recording_actions.h"

#include "foundation/files/file_naming.h"
#include "foundation/settings/app_settings.h"
#include "platform/dispatch/dispatch_queue.h"

#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo {
namespace {

struct ItemLookup {
  std::filesystem::path recording;
  CaptureEntry entry;
};

std::expected<ItemLookup, PlatformError> lookUpRecording(const QUuid& id, CaptureStore& store) {
  auto file = store.mediaURL(id, nullptr);
  auto found = store.entry(id);
  if (!file || !found) return std::unexpected(RecordingActions::missingFile());
  return ItemLookup{*file, std::move(*found)};
}

std::filesystem::path hiddenTemporary(const std::filesystem::path& folder) {
  return folder / (".Orbeni-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + ".tmp");
}

bool actionFileExists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::function<void(const QUuid&)>& RecordingHooks::openEditor() {
  static std::function<void(const QUuid&)> hook;
  return hook;
}
RecordingHooks::Renderer& RecordingHooks::makeGIF() {
  static Renderer hook;
  return hook;
}
RecordingHooks::Renderer& RecordingHooks::renderShareable() {
  static Renderer hook;
  return hook;
}

namespace RecordingActions {

PlatformError missingFile() {
  return PlatformError::other(QString::fromLatin1(PlatformError::cocoaDomain), 4,
                              QStringLiteral("The file doesn’t exist."));
}

PlatformError wouldOverwriteSource() {
  return PlatformError::other(QStringLiteral("Orbeni.VideoExportError"), 4,
                              QStringLiteral("The export can't replace the original recording. Choose another name."));
}

void deliverableFile(const QUuid& id, CaptureStore& store, std::function<void(DeliverableResult)> completion) {
  auto item = lookUpRecording(id, store);
  if (!item) return completion(std::unexpected(item.error()));
  const bool needsRender = !item->entry.isGIF() && item->entry.videoEdit &&
                           *item->entry.videoEdit != RecordingLibrary::defaultVideoEdit();
  if (!needsRender) return completion(Deliverable{item->recording, false});
  const auto& render = RecordingHooks::renderShareable();
  if (!render)
    return completion(std::unexpected(
        PlatformError::other(QStringLiteral("Orbeni.RecordingError"), 0, QStringLiteral("Recording is unavailable."))));
  render(item->recording, *item->entry.videoEdit,
         [completion = std::move(completion)](std::expected<std::filesystem::path, PlatformError> rendered) {
           // A rendering reported done but missing is no deliverable.
           if (rendered && !actionFileExists(*rendered)) return completion(std::unexpected(missingFile()));
           if (!rendered) return completion(std::unexpected(rendered.error()));
           completion(Deliverable{*rendered, false});
         });
}

std::expected<std::filesystem::path, PlatformError> copyUniquely(const std::filesystem::path& source,
                                                                 const std::filesystem::path& folder,
                                                                 const QString& name, const QString& ext) {
  const auto temp = hiddenTemporary(folder);
  std::error_code copyError;
  if (!std::filesystem::copy_file(source, temp, copyError)) {
    ::unlink(temp.c_str());
    return std::unexpected(PlatformError::posix(copyError.value(), source));
  }
  const QString suffix = ext.isEmpty() ? QString() : QStringLiteral(".") + ext;
  for (int number = 1; number <= FileNaming::lastSuffixNumber; ++number) {
    const QString base = number == 1 ? name : QStringLiteral("%1 %2").arg(name).arg(number);
    const auto candidate = folder / (base + suffix).toStdString();
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST && number < FileNaming::lastSuffixNumber) continue;
      const int code = errno;
      ::unlink(temp.c_str());
      return std::unexpected(PlatformError::posix(code));
    }
    ::close(fd);
    if (::rename(temp.c_str(), candidate.c_str()) != 0) {
      const int code = errno;
      ::unlink(candidate.c_str());
      ::unlink(temp.c_str());
      return std::unexpected(PlatformError::posix(code));
    }
    return candidate;
  }
  ::unlink(temp.c_str());
  return std::unexpected(PlatformError::posix(EEXIST));
}

void saveToFolder(const QUuid& id, CaptureStore& store, const std::filesystem::path& folder, const QString& name,
                  std::function<void(std::expected<std::filesystem::path, PlatformError>)> completion) {
  deliverableFile(id, store, [folder, name, completion = std::move(completion)](DeliverableResult deliverable) {
    if (!deliverable) return completion(std::unexpected(deliverable.error()));
    QThreadPool::globalInstance()->start([folder, name, completion, file = *deliverable] {
      std::expected<std::filesystem::path, PlatformError> result;
      std::error_code error;
      std::filesystem::create_directories(folder, error);
      if (error || !std::filesystem::is_directory(folder, error)) {
        result = std::unexpected(PlatformError::other(QStringLiteral("Orbeni.CaptureError"), 0,
                                                      QStringLiteral("The folder %1 couldn't be used.")
                                                          .arg(QString::fromStdString(folder.string()))));
      } else {
        result = copyUniquely(file.url, folder, name,
                              QString::fromStdString(file.url.extension().string()).mid(1));
      }
      MainQueue::async([completion, result] { completion(result); });
    });
  });
}

void save(const QUuid& id, const std::filesystem::path& destination, CaptureStore& store,
          std::function<void(std::expected<std::filesystem::path, PlatformError>)> completion) {
  const auto recording = store.mediaURL(id, nullptr);
  if (!recording) return completion(std::unexpected(missingFile()));
  if (isSameFile(destination, *recording)) return completion(std::unexpected(wouldOverwriteSource()));
  deliverableFile(id, store, [destination, completion = std::move(completion)](DeliverableResult deliverable) {
    if (!deliverable) return completion(std::unexpected(deliverable.error()));
    QThreadPool::globalInstance()->start([destination, completion, file = *deliverable] {
      std::expected<std::filesystem::path, PlatformError> result = destination;
      const auto temp = hiddenTemporary(destination.parent_path());
      std::error_code error;
      if (!std::filesystem::copy_file(file.url, temp, error)) {
        result = std::unexpected(PlatformError::posix(error.value(), file.url));
      } else if (::rename(temp.c_str(), destination.c_str()) != 0) {
        result = std::unexpected(PlatformError::posix(errno, destination));
      }
      ::unlink(temp.c_str());
      MainQueue::async([completion, result] { completion(result); });
    });
  });
}

QString fileName(const CaptureEntry& entry, const AppSettings& settings) {
  const QString pattern = entry.isRecording() ? settings.recordingFilenameTemplate() : settings.filenameTemplate();
  return FileNaming::render(pattern, entry.createdAt, entry.sourceApp.value_or(QString()), entry.title,
                            QSizeF(double(entry.pixelWidth), double(entry.pixelHeight)), std::nullopt);
}

bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat first {}, second {};
  if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
      first.st_ino == second.st_ino)
    return true;
  std::error_code error;
  return std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error);
}

void removeFile(const std::filesystem::path& file, const std::filesystem::path& other) {
  if (isSameFile(file, other)) return;
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

}  // namespace RecordingActions
}  // namespace pictavo
