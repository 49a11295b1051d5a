#include "capture/store/capture_store.h"

#include "capture/store/capture_work.h"
#include "capture/store/history_files.h"
#include "capture/store/history_index_file.h"
#include "capture/store/in_parallel.h"
#include "capture/store/store_files.h"
#include "capture/store/store_text.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/json/json_qt.h"
#include "platform/notifications/notification_center.h"
#include "platform/paths/app_paths.h"

#include <QHash>

#include <atomic>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

namespace pictavo {

CaptureStore::CaptureStore(std::optional<std::filesystem::path> directory, bool indexesText)
    : directory_(directory ? std::move(*directory) : defaultDirectory()), indexesText_(indexesText) {}

CaptureStore& CaptureStore::shared() {
  static CaptureStore* store = new CaptureStore();  // thread-safe, once; lives for the process
  return *store;
}

std::filesystem::path CaptureStore::defaultDirectory() { return AppPaths::applicationSupport() / "Captures"; }

void CaptureStore::setRecognitionStarter(RecognitionStarter starter) {
  std::lock_guard guard(hooksLock_);
  recognitionStarter_ = std::move(starter);
}

bool CaptureStore::startsRecognition() const {
  std::lock_guard guard(hooksLock_);
  return bool(recognitionStarter_);
}

void CaptureStore::setShareCopySweep(ShareCopySweep sweep) {
  std::lock_guard guard(hooksLock_);
  shareCopySweep_ = std::move(sweep);
}

bool CaptureStore::sweepsShareCopies() const {
  std::lock_guard guard(hooksLock_);
  return bool(shareCopySweep_);
}

std::expected<void, StoreError> CaptureStore::ensureDirectory() {
  std::error_code error;
  std::filesystem::create_directories(directory_.parent_path(), error);
  if (error) return std::unexpected(PosixError{error.value(), "mkdir", directory_.parent_path()});
  if (::mkdir(directory_.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(PosixError{errno, "mkdir", directory_});
  struct stat info {};
  if (::stat(directory_.c_str(), &info) == 0 && (info.st_mode & 0077)) ::chmod(directory_.c_str(), info.st_mode & 0700);
  return {};
}

std::filesystem::path CaptureStore::folderURL(const QUuid& id) const {
  return directory_ / json::uuidString(id).toStdString();
}

std::filesystem::path CaptureStore::fileURL(const QUuid& id, std::string_view name) const {
  return folderURL(id) / name;
}

std::filesystem::path CaptureStore::imageURL(const QUuid& id) const { return fileURL(id, CaptureFiles::image); }
std::filesystem::path CaptureStore::thumbnailURL(const QUuid& id) const { return fileURL(id, CaptureFiles::thumbnail); }
std::filesystem::path CaptureStore::eventsURL(const QUuid& id) const { return fileURL(id, CaptureFiles::events); }

std::optional<std::filesystem::path> CaptureStore::mediaURL(const QUuid& id, const CaptureEntry* given) const {
  std::optional<CaptureEntry> read;
  if (!given) {
    read = entry(id);
    if (!read) return std::nullopt;
    given = &*read;
  }
  // Only the two known names are ever joined to the folder: the entry is outside input.
  if (!given->mediaFile) return std::nullopt;
  const QString& name = *given->mediaFile;
  if (name != QLatin1String(CaptureFiles::video) && name != QLatin1String(CaptureFiles::gif)) return std::nullopt;
  const auto path = fileURL(id, name.toStdString());
  // A link would hand out a file from outside the history as this recording.
  if (!HistoryFiles::isRegularFile(path)) return std::nullopt;
  return path;
}

std::filesystem::path CaptureStore::fileURL(const QUuid& id) const {
  if (auto media = mediaURL(id)) return *media;
  return imageURL(id);
}

std::filesystem::path CaptureStore::fileURL(const CaptureEntry& entry) const {
  if (auto media = mediaURL(entry.id, &entry)) return *media;
  return imageURL(entry.id);
}

std::optional<CaptureEntry> CaptureStore::entry(const QUuid& id) const {
  auto text = HistoryFiles::read(fileURL(id, CaptureFiles::metadata), maxEntryBytes);
  if (!text) return std::nullopt;
  return entryOf(id, *text);
}

std::optional<CaptureEntry> CaptureStore::entryOf(const QUuid& id, const QByteArray& text) {
  auto decoded = CaptureEntry::decode(std::string_view(text.constData(), std::size_t(text.size())));
  // An entry naming another item (a folder copied under a new name, a restore) would send every action on it to
  // that item: it is damaged, like one that does not read.
  if (!decoded || decoded->id != id) return std::nullopt;
  return std::move(*decoded);
}

std::optional<CaptureEntry> CaptureStore::loadEntry(const QUuid& id) {
  auto text = HistoryFiles::read(fileURL(id, CaptureFiles::metadata), maxEntryBytes);
  if (text) {
    if (auto read = entryOf(id, *text)) return read;
  }
  // A file that is there but does not read is kept for the user rather than written over by the repair.
  if (text || text.error().code == EFBIG) setAsideDamagedEntry(id);
  return repair(id);
}

void CaptureStore::setAsideDamagedEntry(const QUuid& id) {
  const auto file = fileURL(id, CaptureFiles::metadata);
  {
    std::lock_guard guard(commitLock_);
    // Read again under the lock: a save may have just written a good one.
    auto text = HistoryFiles::read(file, maxEntryBytes);
    if (!text ? text.error().code != EFBIG : entryOf(id, *text).has_value()) return;
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const std::filesystem::path aside = file.string() + ".damaged-" + stamp.toStdString();
    if (::rename(file.c_str(), aside.c_str()) != 0) return;
    std::lock_guard hooks(hooksLock_);
    unreportedDamage_.push_back(aside);
  }
  reportDamagedEntries();
}

void CaptureStore::onDamagedEntryKept(DamagedEntryObserver observer) {
  {
    std::lock_guard guard(hooksLock_);
    damagedEntryObserver_ = std::move(observer);
  }
  reportDamagedEntries();
}

bool CaptureStore::observesDamagedEntries() const {
  std::lock_guard guard(hooksLock_);
  return bool(damagedEntryObserver_);
}

void CaptureStore::reportDamagedEntries() {
  DamagedEntryObserver observer;
  std::vector<std::filesystem::path> kept;
  {
    std::lock_guard guard(hooksLock_);
    if (!damagedEntryObserver_) return;
    observer = damagedEntryObserver_;
    kept = std::exchange(unreportedDamage_, {});
  }
  for (const auto& path : kept) observer(path);
}

std::optional<std::vector<QUuid>> CaptureStore::listItemIDs() const {
  DIR* folder = ::opendir(directory_.c_str());
  if (!folder) return std::nullopt;
  std::vector<QUuid> ids;
  while (const dirent* child = ::readdir(folder)) {
    const std::string_view name = child->d_name;
    if (name.empty() || name.front() == '.') continue;
    if (auto id = json::parseUuid(name)) ids.push_back(*id);
  }
  ::closedir(folder);
  return ids;
}

std::filesystem::path CaptureStore::indexURL() const {
  return directory_.parent_path() / (directory_.filename().string() + ".index");
}

// The index file answers for every item whose "metadata.json" still has the identity it had when the index
// was written; the rest are read (and repaired) in parallel, and the index is written again when anything
// differed. The folders stay the truth: a removed or added folder, or a changed file, shows at once.
std::expected<std::vector<CaptureEntry>, StoreError> CaptureStore::allEntries() {
  std::error_code error;
  if (!std::filesystem::exists(directory_, error)) return std::vector<CaptureEntry>{};
  const auto ids = listItemIDs();
  if (!ids) return std::unexpected(PosixError{errno, "list", directory_});
  std::vector<HistoryIndexFile::Record> known = HistoryIndexFile::read(indexURL()).value_or(std::vector<HistoryIndexFile::Record>{});
  QHash<QUuid, std::size_t> knownAt;
  knownAt.reserve(qsizetype(known.size()));
  for (std::size_t i = 0; i < known.size(); ++i) knownAt.insert(known[i].entry.id, i);

  std::vector<std::optional<HistoryIndexFile::Record>> read(ids->size());
  std::vector<HistoryIndexFile::Record*> listed(ids->size(), nullptr);
  std::atomic<std::size_t> reused{0};
  const int folder = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The reads wait on the file system more than on the processor: more threads than cores pay.
  inParallel(ids->size(), 8, 64, [&](std::size_t i) {
    const QUuid& id = (*ids)[i];
    // Taken before the read: a change in between makes the next launch read the item again.
    const std::string metadata = json::uuidString(id).toStdString() + "/" + CaptureFiles::metadata;
    const auto identity = folder >= 0 ? StoreFiles::identity(folder, metadata.c_str()) : std::nullopt;
    if (const auto at = knownAt.constFind(id); identity && at != knownAt.cend() && known[*at].identity == *identity) {
      listed[i] = &known[*at];
      ++reused;
    } else if (auto entry = loadEntry(id)) {
      read[i] = HistoryIndexFile::Record{identity.value_or(StoreFiles::Identity{}), std::move(*entry)};
      listed[i] = &*read[i];
    }
  });
  if (folder >= 0) ::close(folder);
  std::erase(listed, nullptr);
  // History order on the creation moments alone: a stable sort of pointers, then each entry moved once.
  std::vector<std::pair<qint64, HistoryIndexFile::Record*>> order;
  order.reserve(listed.size());
  for (HistoryIndexFile::Record* record : listed) order.emplace_back(record->entry.createdAt.toMSecsSinceEpoch(), record);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

  std::vector<CaptureEntry> entries;
  entries.reserve(order.size());
  if (reused == known.size() && reused == order.size()) {
    for (const auto& [moment, record] : order) entries.push_back(std::move(record->entry));
    makeMissingThumbnails(entries);
    return entries;
  }
  std::vector<HistoryIndexFile::Record> records;
  records.reserve(order.size());
  for (const auto& [moment, record] : order) records.push_back(std::move(*record));
  // A failed write only costs the next launch its reads.
  (void)HistoryIndexFile::write(indexURL(), records);
  for (auto& record : records) entries.push_back(std::move(record.entry));
  makeMissingThumbnails(entries);
  return entries;
}

void CaptureStore::makeMissingThumbnails(const std::vector<CaptureEntry>& entries) {
  for (const CaptureEntry& entry : entries) {
    if (!entry.isRecording() || HistoryFiles::isRegularFile(thumbnailURL(entry.id))) continue;
    {
      std::lock_guard guard(thumbnailsLock_);
      if (thumbnailsMade_.contains(entry.id)) continue;
    }
    makeRecordingThumbnail(entry.id);
  }
}

std::expected<void, StoreError> CaptureStore::writeEntry(const std::filesystem::path& file,
                                                          const CaptureEntry& entry) const {
  auto text = entry.encoded();
  if (!text) return std::unexpected(text.error());
  if (auto written = FileOps::writeAtomically(file, *text); !written) return std::unexpected(written.error());
  return {};
}

std::optional<CaptureEntry> CaptureStore::repair(const QUuid& id) {
  const auto folder = folderURL(id);
  CaptureEntry rebuilt;
  rebuilt.id = id;
  rebuilt.updatedAt = QDateTime::currentDateTimeUtc();
  const bool screenshot = HistoryFiles::isRegularFile(folder / CaptureFiles::project);
  if (screenshot) {
    auto project = document(id);
    if (!project) return std::nullopt;
    const QSize output = project->outputPixelSize();
    rebuilt.pixelWidth = output.width();
    rebuilt.pixelHeight = output.height();
    if (const QSize size = HistoryFiles::imageSize(folder / CaptureFiles::image); size.isValid()) {
      rebuilt.pixelWidth = size.width();
      rebuilt.pixelHeight = size.height();
    }
    if (auto facts = StoreFiles::facts(folder / CaptureFiles::image)) rebuilt.byteCount = facts->size;
    rebuilt.title = project->title;
    rebuilt.createdAt = project->createdAt;
    rebuilt.kind = project->kind;
    rebuilt.sourceApp = project->sourceApp;
    rebuilt.frameCount = project->frameCount;
    rebuilt.annotationCount = std::int64_t(project->annotations.size());
  } else {
    const char* media = HistoryFiles::isRegularFile(folder / CaptureFiles::video) ? CaptureFiles::video
                        : HistoryFiles::isRegularFile(folder / CaptureFiles::gif) ? CaptureFiles::gif
                                                             : nullptr;
    if (!media) return std::nullopt;
    const auto facts = StoreFiles::facts(folder / media);
    // The lookup is thread-safe: no hop to the main thread, which may be waiting for this listing.
    rebuilt.title = storeText("Recording");
    rebuilt.createdAt = facts && facts->created ? *facts->created : rebuilt.updatedAt;
    rebuilt.kind = CaptureKind::recording;
    rebuilt.annotationCount = 0;
    rebuilt.qrCount = 0;
    if (facts) rebuilt.byteCount = facts->size;
    rebuilt.mediaFile = QString::fromLatin1(media);
  }

  bool wrote = false;
  {
    std::lock_guard guard(commitLock_);
    if (!entry(id)) wrote = writeEntry(folder / CaptureFiles::metadata, rebuilt).has_value();
  }
  if (wrote && screenshot && indexesText_) startRecognition(id);
  if (wrote && !screenshot) makeRecordingThumbnail(id);
  return rebuilt;
}

void CaptureStore::startRecognition(const QUuid& id) {
  RecognitionStarter starter;
  {
    std::lock_guard guard(hooksLock_);
    starter = recognitionStarter_;
  }
  if (!starter) return;
  if (MainQueue::isMainThread()) {
    starter(id, *this);
  } else {
    MainQueue::async([starter, id, this] { starter(id, *this); });
  }
}

std::vector<QUuid> CaptureStore::entriesNeedingRecognition() const {
  const auto ids = listItemIDs();
  if (!ids) return {};
  std::vector<CaptureEntry> waiting;
  for (const QUuid& id : *ids) {
    auto found = entry(id);
    if (found && !found->qrCount && found->kind != CaptureKind::recording) waiting.push_back(std::move(*found));
  }
  sortIntoHistoryOrder(waiting);
  std::vector<QUuid> result;
  for (const CaptureEntry& e : waiting) result.push_back(e.id);
  return result;
}

std::expected<CaptureDocument, StoreError> CaptureStore::document(const QUuid& id) const {
  const auto file = fileURL(id, CaptureFiles::project);
  auto opened = HistoryFiles::open(file, std::uint64_t(CaptureDocument::maxFileBytes));
  if (!opened) {
    // A link, a FIFO, a folder or a file past the limit is no project of this history.
    if (opened.error().code == ENOENT || opened.error().code == EACCES) return std::unexpected(opened.error());
    return std::unexpected(CaptureError::invalidProject());
  }
  return CaptureDocument::read(opened->release(), file);
}

void CaptureStore::loadDocument(const QUuid& id,
                                std::function<void(std::expected<CaptureDocument, StoreError>)> completion) {
  using Result = std::expected<CaptureDocument, StoreError>;
  CaptureWork::perform<Result>(storeText("Loading…"), 0, true, [this, id] { return document(id); },
                               std::move(completion));
}

std::optional<QImage> CaptureStore::thumbnail(const QUuid& id) const {
  QImage image = HistoryFiles::readImage(thumbnailURL(id));
  if (image.isNull()) return std::nullopt;
  return image;
}

void CaptureStore::postChanged(const QList<QUuid>& ids) {
  NotificationCenter::defaultCenter().post(changedNotification, QVariant::fromValue(this),
                                           {{changedIDsKey, QVariant::fromValue(ids)}});
}

}  // namespace pictavo
