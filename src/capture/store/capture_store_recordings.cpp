#include "capture/store/capture_store.h"

#include "capture/store/history_files.h"
#include "capture/store/store_files.h"
#include "capture/store/store_json.h"
#include "capture/store/store_text.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/notifications/notification_center.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

namespace pictavo {
namespace {

constexpr std::size_t maxEventsBytes = 256u << 20;

std::mutex& defaultEditLock() {
  static std::mutex lock;
  return lock;
}
nlohmann::json& defaultEditValue() {
  static nlohmann::json value = nlohmann::json::object();
  return value;
}

// Nearest whole pixel, halves away from zero; sizes beyond any real screen are clamped, not overflowed.
std::int64_t wholePixels(double value) {
  if (!std::isfinite(value)) return 0;
  return std::int64_t(std::round(std::clamp(value, -1e15, 1e15)));
}

// Moves a file, also onto another file system: there it is copied under a hidden name, synced, shown
// under its name and only then is the source removed, so a crash never leaves a half copy under the
// final name nor loses the only copy.
PosixResult<> moveRecordingFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  if (errno != EXDEV) return std::unexpected(PosixError{errno, "rename", from});
  const auto partial = to.parent_path() / (".partial-" + to.filename().string());
  auto fail = [&](PosixError error) -> PosixResult<> {
    ::unlink(partial.c_str());
    return std::unexpected(std::move(error));
  };
  std::error_code copyError;
  if (!std::filesystem::copy_file(from, partial, std::filesystem::copy_options::overwrite_existing, copyError))
    return fail(PosixError{copyError.value(), "copy", from});
  const int fd = ::open(partial.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(PosixError{errno, "open", partial});
  auto synced = FileOps::syncFile(fd, partial);
  ::close(fd);
  if (!synced) return fail(synced.error());
  if (::rename(partial.c_str(), to.c_str()) != 0) return fail(PosixError{errno, "rename", to});
  (void)FileOps::syncFolder(to.parent_path());
  if (::unlink(from.c_str()) != 0) {
    // The source stays: remove the copy so the file exists once, where the caller expects it.
    const int code = errno;
    ::unlink(to.c_str());
    return std::unexpected(PosixError{code, "unlink", from});
  }
  return {};
}

void postStoreChanged(CaptureStore* store, const QUuid& id) {
  NotificationCenter::defaultCenter().post(CaptureStore::changedNotification, QVariant::fromValue(store),
                                           {{CaptureStore::changedIDsKey, QVariant::fromValue(QList<QUuid>{id})}});
}

}  // namespace

nlohmann::json RecordingLibrary::defaultVideoEdit() {
  std::lock_guard guard(defaultEditLock());
  return defaultEditValue();
}

void RecordingLibrary::setDefaultVideoEdit(nlohmann::json edit) {
  std::lock_guard guard(defaultEditLock());
  defaultEditValue() = std::move(edit);
}

CaptureStore::~CaptureStore() {
  std::unique_lock guard(thumbnailsLock_);
  thumbnailsIdle_.wait(guard, [this] { return thumbnailsRunning_ == 0; });
}

std::expected<CaptureEntry, StoreError> CaptureStore::addRecording(const Recording& recording, const QString& title,
                                                                   const std::optional<QString>& app) {
  if (!StoreFiles::isRegularFile(recording.fileURL))
    return std::unexpected(PosixError{ENOENT, "open", recording.fileURL});
  const bool gif = RecordingMedia::isGIF(recording.fileURL);
  const char* mediaName = gif ? CaptureFiles::gif : CaptureFiles::video;

  CaptureEntry built;
  built.title = title.trimmed();
  if (built.title.isEmpty()) built.title = storeText("Recording");
  if (auto facts = StoreFiles::facts(recording.fileURL)) built.byteCount = facts->size;
  built.updatedAt = QDateTime::currentDateTimeUtc();
  built.createdAt = recording.createdAt.value_or(built.updatedAt);
  built.id = QUuid::createUuid();
  built.pixelWidth = wholePixels(recording.pixelSize.width());
  built.pixelHeight = wholePixels(recording.pixelSize.height());
  built.kind = CaptureKind::recording;
  built.annotationCount = 0;
  built.sourceApp = app;
  built.qrCount = 0;
  if (std::isfinite(recording.duration)) built.duration = std::max(0.0, recording.duration);
  built.mediaFile = QString::fromLatin1(mediaName);
  if (!gif) built.videoEdit = recording.edit;
  built.hasMicrophone = recording.hasMicrophone;
  built.hasSystemAudio = recording.hasSystemAudio;

  if (auto ensured = ensureDirectory(); !ensured) return std::unexpected(ensured.error());
  const auto staging = StoreFiles::asideName(directory_, CaptureFiles::pendingPrefix);
  if (::mkdir(staging.c_str(), 0755) != 0) return std::unexpected(PosixError{errno, "mkdir", staging});
  auto removeStaging = [&staging] {
    std::error_code ignored;
    std::filesystem::remove_all(staging, ignored);
  };
  auto metadata = built.encoded();
  if (!metadata) {
    removeStaging();
    return std::unexpected(metadata.error());
  }
  if (auto written = StoreFiles::writeSynced(staging / CaptureFiles::metadata, *metadata); !written) {
    removeStaging();
    return std::unexpected(written.error());
  }
  const auto media = staging / mediaName;
  if (auto moved = moveRecordingFile(recording.fileURL, media); !moved) {
    removeStaging();
    return std::unexpected(moved.error());
  }
  reach("recording.staged");
  const bool eventsMoved =
      recording.eventsURL && moveRecordingFile(*recording.eventsURL, staging / CaptureFiles::events).has_value();
  const bool cameraMoved =
      recording.cameraURL && moveRecordingFile(*recording.cameraURL, staging / CaptureFiles::camera).has_value();
  (void)FileOps::syncFolder(staging);

  auto committed = commitNew(staging, built.id, nextTicket());
  if (!committed) {
    // Back across file systems is a copy, which can fail too: then the staged folder holds the only copy of the
    // recording and stays, for the leftover sweep to file.
    const bool movedBack = moveRecordingFile(media, recording.fileURL).has_value();
    if (eventsMoved) (void)moveRecordingFile(staging / CaptureFiles::events, *recording.eventsURL);
    if (cameraMoved) (void)moveRecordingFile(staging / CaptureFiles::camera, *recording.cameraURL);
    if (movedBack) removeStaging();
    return std::unexpected(committed.error());
  }
  postChanged({built.id});
  makeRecordingThumbnail(built.id);
  removeStaging();
  return built;
}

void CaptureStore::makeRecordingThumbnail(const QUuid& id, std::function<void()> completion) {
  const auto media = mediaURL(id, nullptr);
  if (!media) {
    if (completion) completion();
    return;
  }
  {
    std::lock_guard guard(thumbnailsLock_);
    ++thumbnailsRunning_;
    thumbnailsMade_.insert(id);
  }
  RecordingMedia::info(*media, [this, id, completion = std::move(completion)](RecordingMedia::Info info) {
    if (info.poster) {
      if (auto png = thumbnailPNG(*info.poster, RecordingMedia::posterPixelSize))
        (void)FileOps::writeAtomically(thumbnailURL(id), std::string_view(png->constData(), png->size()));
    }
    const bool refreshed = refreshRecordingFacts(id, info);
    CaptureStore* self = this;
    // Only values travel to the main thread: the store may be gone by then.
    MainQueue::async([self, id, refreshed, completion] {
      if (refreshed) postStoreChanged(self, id);
      if (completion) completion();
    });
    std::lock_guard guard(thumbnailsLock_);
    if (--thumbnailsRunning_ == 0) thumbnailsIdle_.notify_all();
  });
}

bool CaptureStore::refreshRecordingFacts(const QUuid& id, const RecordingMedia::Info& info) {
  std::lock_guard guard(commitLock_);
  auto current = entry(id);
  if (!current) return false;
  current->updatedAt = QDateTime::currentDateTimeUtc();
  if (info.framesPerSecond) current->framesPerSecond = *info.framesPerSecond;
  if ((!current->duration || *current->duration <= 0) && info.duration) current->duration = *info.duration;
  if ((current->pixelWidth <= 0 || current->pixelHeight <= 0) && info.pixelSize) {
    current->pixelWidth = wholePixels(info.pixelSize->width());
    current->pixelHeight = wholePixels(info.pixelSize->height());
  }
  return writeEntry(fileURL(id, CaptureFiles::metadata), *current).has_value();
}

nlohmann::json CaptureStore::videoEdit(const QUuid& id) const {
  auto found = entry(id);
  if (!found || !found->videoEdit) return defaultVideoEdit();
  return *found->videoEdit;
}

std::expected<void, StoreError> CaptureStore::setVideoEdit(const nlohmann::json& edit, const QUuid& id) {
  std::optional<nlohmann::json> stored;
  if (edit != defaultVideoEdit()) stored = edit;
  bool changed = false;
  {
    std::lock_guard guard(commitLock_);
    auto current = entry(id);
    if (!current) return std::unexpected(PosixError{ENOENT, "open", fileURL(id, CaptureFiles::metadata)});
    changed = current->videoEdit != stored;
    current->videoEdit = stored;
    if (auto written = writeEntry(fileURL(id, CaptureFiles::metadata), *current); !written)
      return std::unexpected(written.error());
  }
  if (changed) {
    // The share-ready copy was made from the old edit.
    ::unlink(fileURL(id, "shared.json").c_str());
    ::unlink(fileURL(id, "shared.mp4").c_str());
  }
  postChanged({id});
  return {};
}

std::optional<nlohmann::json> CaptureStore::recordingEvents(const QUuid& id) const {
  auto text = HistoryFiles::read(eventsURL(id), maxEventsBytes);
  if (!text) return std::nullopt;
  auto events = json::parseOrDiscarded(text->toStdString(), storejson::eventsLimits());
  if (events.is_discarded() || !events.is_object()) return std::nullopt;
  if (auto version = events.find("version"); version != events.end()) {
    if (!version->is_number() || version->get<double>() > 2) return std::nullopt;
  }
  return events;
}

std::optional<QByteArray> CaptureStore::thumbnailImage(const QImage& image, double maxPixelSize) {
  if (image.isNull()) return std::nullopt;
  return thumbnailPNG(image, maxPixelSize);
}

}  // namespace pictavo
