#include "capture/store/capture_store.h"

#include "capture/store/history_files.h"
#include "capture/store/store_files.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/json/json_qt.h"

#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo {
namespace {

constexpr int renameAttemptsOutsideLock = 3;

// Left more than an hour ago (by its own modification time): no save or rename still works on it.
bool isStale(const struct stat& info, const QDateTime& now) {
  const QDateTime modified = QDateTime::fromMSecsSinceEpoch(
      std::int64_t(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000, Qt::UTC);
  return modified.msecsTo(now) > 3'600'000;
}

bool isStale(const std::filesystem::path& path, const QDateTime& now) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && isStale(info, now);
}

// The hidden names right in `folder` (none when it cannot be read), links and all; the folder stays open with
// them, so what is removed by name is removed there. Item folders are never opened.
struct HiddenNames {
  DIR* opened = nullptr;
  std::vector<std::string> names;

  explicit HiddenNames(const std::filesystem::path& path) {
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    opened = ::fdopendir(folder);
    if (!opened) {
      ::close(folder);
      return;
    }
    while (const dirent* child = ::readdir(opened)) {
      const std::string_view name = child->d_name;
      if (name.starts_with('.') && name != "." && name != "..") names.emplace_back(name);
    }
  }
  ~HiddenNames() {
    if (opened) ::closedir(opened);
  }
  HiddenNames(const HiddenNames&) = delete;
  HiddenNames& operator=(const HiddenNames&) = delete;
  int folder() const { return ::dirfd(opened); }
};

}  // namespace

std::expected<bool, StoreError> CaptureStore::setRecognizedText(const QString& text,
                                                                std::optional<std::int64_t> codeCount, const QUuid& id,
                                                                const std::function<bool()>& shouldApply) {
  {
    std::lock_guard guard(commitLock_);
    if (!shouldApply()) return false;
    const auto file = fileURL(id, CaptureFiles::metadata);
    auto bytes = HistoryFiles::read(file, maxEntryBytes);
    if (!bytes) return std::unexpected(bytes.error());
    auto current = CaptureEntry::decode(bytes->toStdString());
    if (!current) return std::unexpected(current.error());
    // The text belongs to this folder's picture: an entry naming another item is not written as that item.
    if (current->id != id) return std::unexpected(DecodingError{"id", "names another item"});
    current->recognizedText = text;
    if (codeCount) current->qrCount = codeCount;
    if (auto written = writeEntry(file, *current); !written) return std::unexpected(written.error());
  }
  // Text recognition writes from its own threads (the write waits for the disk); observers hear on the main one.
  if (MainQueue::isMainThread()) {
    postChanged({id});
  } else {
    MainQueue::async([this, id] { postChanged({id}); });
  }
  return true;
}

std::expected<void, StoreError> CaptureStore::rename(const QUuid& id, const QString& title) {
  const QString trimmed = title.trimmed();
  if (trimmed.isEmpty()) return {};
  bool changed = false;
  const std::optional<CaptureEntry> current = entry(id);
  std::expected<void, StoreError> result;
  if (current && current->isRecording()) {
    std::lock_guard guard(commitLock_);
    auto latest = entry(id);
    if (latest && latest->title != trimmed) {
      latest->title = trimmed;
      latest->updatedAt = QDateTime::currentDateTimeUtc();
      result = writeEntry(fileURL(id, CaptureFiles::metadata), *latest);
      changed = result.has_value();
    }
  } else {
    result = renameProject(id, trimmed, current, changed);
  }
  if (changed) postChanged({id});
  return result;
}

// Reads and rewrites the project outside the lock (it may be close to a gigabyte) and swaps the new file in
// under it, provided no commit replaced the project meanwhile; else tries again, and at last under the lock.
std::expected<void, StoreError> CaptureStore::renameProject(const QUuid& id, const QString& title,
                                                            const std::optional<CaptureEntry>& current,
                                                            bool& changed) {
  const auto projectFile = fileURL(id, CaptureFiles::project);
  const auto metadataFile = fileURL(id, CaptureFiles::metadata);
  const bool needsProject = !current || current->title != title;

  std::optional<CaptureDocument> project;
  std::optional<StoreFiles::Identity> readIdentity;
  if (needsProject) {
    readIdentity = StoreFiles::identity(projectFile);
    auto read = document(id);
    if (!read) return std::unexpected(read.error());
    project = std::move(*read);
  }
  {
    std::lock_guard guard(commitLock_);
    renames_[id] = Rename{++lastTicket_, title};
  }
  if (!project || (project->title == title && (!current || current->title == title))) return {};

  auto finishUnderLock = [&](const CaptureDocument& renamed) -> std::expected<void, StoreError> {
    changed = true;
    auto latest = entry(id);
    if (!latest) return {};  // no metadata is created here
    latest->title = title;
    latest->updatedAt = QDateTime::currentDateTimeUtc();
    return writeEntry(metadataFile, *latest);
  };

  for (int attempt = 0; attempt < renameAttemptsOutsideLock; ++attempt) {
    CaptureDocument renamed = *project;
    renamed.title = title;
    // Staged right in the history, where the leftover sweep looks without opening an item.
    const auto prepared =
        directory_ / (std::string(CaptureFiles::renamePrefix) + json::uuidString(QUuid::createUuid()).toStdString());
    if (auto written = renamed.write(prepared); !written) {
      std::error_code ignored;
      std::filesystem::remove(prepared, ignored);
      return std::unexpected(written.error());
    }
    reach("rename.prepared");
    {
      std::lock_guard guard(commitLock_);
      if (StoreFiles::identity(projectFile) == readIdentity) {
        if (::rename(prepared.c_str(), projectFile.c_str()) != 0) {
          const PosixError error{errno, "rename", projectFile};
          std::error_code ignored;
          std::filesystem::remove(prepared, ignored);
          return std::unexpected(error);
        }
        (void)FileOps::syncFolder(projectFile.parent_path());
        return finishUnderLock(renamed);
      }
    }
    // A save committed meanwhile: read its project and try again.
    std::error_code ignored;
    std::filesystem::remove(prepared, ignored);
    readIdentity = StoreFiles::identity(projectFile);
    auto read = document(id);
    if (!read) return std::unexpected(read.error());
    project = std::move(*read);
    if (project->title == title) {
      std::lock_guard guard(commitLock_);
      if (StoreFiles::identity(projectFile) == readIdentity) return finishUnderLock(*project);
    }
  }
  std::lock_guard guard(commitLock_);
  auto read = document(id);
  if (!read) return std::unexpected(read.error());
  read->title = title;
  if (auto written = read->write(projectFile); !written) return std::unexpected(written.error());
  return finishUnderLock(*read);
}

std::expected<void, StoreError> CaptureStore::removeFolder(const QUuid& id) {
  const auto aside = StoreFiles::asideName(directory_, CaptureFiles::deletingPrefix);
  {
    std::lock_guard guard(commitLock_);
    committedTickets_[id] = ++lastTicket_;
    renames_.erase(id);
    if (::rename(folderURL(id).c_str(), aside.c_str()) != 0)
      return std::unexpected(PosixError{errno, "rename", folderURL(id)});
  }
  std::error_code ignored;
  std::filesystem::remove_all(aside, ignored);
  return {};
}

std::expected<void, StoreError> CaptureStore::delete_(const QUuid& id) {
  if (auto removed = removeFolder(id); !removed) return removed;
  postChanged({id});
  return {};
}

std::expected<void, StoreError> CaptureStore::delete_(const QList<QUuid>& ids) {
  std::optional<StoreError> first;
  const QSet<QUuid> unique(ids.begin(), ids.end());
  for (const QUuid& id : unique) {
    if (auto removed = removeFolder(id); !removed && !first) first = removed.error();
  }
  postChanged(ids);
  if (first) return std::unexpected(*first);
  return {};
}

void CaptureStore::removeLeftovers(const QDateTime& now) {
  const HiddenNames hidden(directory_);
  if (!hidden.opened) return;
  for (const std::string& name : hidden.names) {
    const auto path = directory_ / name;
    std::error_code ignored;
    if (name.starts_with(CaptureFiles::deletingPrefix)) {
      std::filesystem::remove_all(path, ignored);
    } else if (name.starts_with(CaptureFiles::pendingPrefix)) {
      if (!isStale(path, now)) continue;
      // A recording staged before a crash is the only copy of it: file it instead of deleting it.
      if (salvageStagedRecording(path)) continue;
      std::filesystem::remove_all(path, ignored);
    } else if (name.starts_with(CaptureFiles::renamePrefix)) {
      // A project rewrite a crash cut short: the item keeps its project, the half-made copy goes.
      struct stat info {};
      if (::fstatat(hidden.folder(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode) &&
          isStale(info, now))
        ::unlinkat(hidden.folder(), name.c_str(), 0);
    }
  }
  ShareCopySweep sweep;
  {
    std::lock_guard guard(hooksLock_);
    sweep = shareCopySweep_;
  }
  if (sweep) sweep(directory_, now);
}

bool CaptureStore::salvageStagedRecording(const std::filesystem::path& staged) {
  if (!StoreFiles::isRegularFile(staged / CaptureFiles::video) && !StoreFiles::isRegularFile(staged / CaptureFiles::gif)) return false;
  const auto metadata = staged / CaptureFiles::metadata;
  QUuid id = QUuid::createUuid();
  if (auto text = FileOps::readFile(metadata)) {
    if (auto written = CaptureEntry::decode(*text)) id = written->id;
  }
  if (std::error_code error; std::filesystem::exists(folderURL(id), error) || error) id = QUuid::createUuid();
  // An entry that does not name this folder's id would hide the item; the listing rebuilds it instead.
  if (auto text = FileOps::readFile(metadata); text) {
    auto decoded = CaptureEntry::decode(*text);
    if (!decoded || decoded->id != id) ::unlink(metadata.c_str());
  }
  auto committed = commitNew(staged, id, nextTicket());
  if (!committed || !*committed) return false;
  postChanged({id});
  return true;
}

std::int64_t CaptureStore::diskUsage() const { return StoreFiles::allocatedSize(directory_); }

int CaptureStore::removeExpired(int retentionDays, const QDateTime& now) {
  removeLeftovers(now);
  if (retentionDays <= 0) return 0;
  auto entries = allEntries();
  if (!entries) return 0;
  const QDateTime cutoff = now.addMSecs(-qint64(retentionDays) * 86'400'000);
  QList<QUuid> expired;
  for (const CaptureEntry& e : *entries)
    if (e.createdAt < cutoff) expired.push_back(e.id);
  int removed = 0;
  for (const QUuid& id : expired) removed += removeFolder(id).has_value() ? 1 : 0;
  if (!expired.isEmpty()) postChanged(expired);
  return removed;
}

}  // namespace pictavo
