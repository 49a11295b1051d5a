#pragma once

#include "capture/store/capture_document.h"
#include "capture/store/capture_entry.h"
#include "capture/store/capture_error.h"
#include "capture/store/recording_library.h"
#include "capture/store/recording_media.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace pictavo {

// The on-disk history of captures: one folder per item, staged beside the items and swapped in whole, so a
// crash leaves either the old or the new item, never a mixture. `commitLock` orders commits, renames,
// deletions and repaired entries; nothing slow runs under it.
class CaptureStore : public RecordingLibrary {
 public:
  using Ticket = std::uint64_t;

  struct Saved {
    QUuid id;
    bool needsRecognition = false;
  };

  static inline const QString changedNotification = QStringLiteral("Orbeni.CaptureStoreChanged");
  static inline const QString completedNotification = QStringLiteral("Orbeni.CaptureCompleted");
  static inline const QString changedIDsKey = QStringLiteral("changedIDs");

  explicit CaptureStore(std::optional<std::filesystem::path> directory = std::nullopt, bool indexesText = true);
  CaptureStore(const CaptureStore&) = delete;
  CaptureStore& operator=(const CaptureStore&) = delete;
  // Waits for thumbnail steps still reading on worker threads.
  ~CaptureStore() override;

  // The most an item's "metadata.json" may hold.
  static constexpr std::uint64_t maxEntryBytes = 64u << 20;

  static CaptureStore& shared();
  static std::filesystem::path defaultDirectory();

  const std::filesystem::path& directory() const { return directory_; }
  bool indexesText() const { return indexesText_; }

  // Hands an item to text recognition; called on the main thread. The recogniser installs itself here.
  using RecognitionStarter = std::function<void(const QUuid& id, CaptureStore& store)>;
  void setRecognitionStarter(RecognitionStarter starter);
  bool startsRecognition() const;
  // Started at the end of each leftover sweep with the history folder and the reference time.
  using ShareCopySweep = std::function<void(const std::filesystem::path& folder, const QDateTime& now)>;
  void setShareCopySweep(ShareCopySweep sweep);
  bool sweepsShareCopies() const;

  // Told, on the thread that found it, of an item's "metadata.json" that did not read: it is kept aside under the
  // name given, and the item rebuilt from its files. One found before the observer came is told at once.
  using DamagedEntryObserver = std::function<void(const std::filesystem::path& keptAs)>;
  void onDamagedEntryKept(DamagedEntryObserver observer);
  bool observesDamagedEntries() const;

  std::expected<void, StoreError> ensureDirectory();

  // Addresses.
  std::filesystem::path folderURL(const QUuid& id) const;
  std::filesystem::path fileURL(const QUuid& id, std::string_view name) const;
  std::filesystem::path imageURL(const QUuid& id) const;
  std::filesystem::path thumbnailURL(const QUuid& id) const;
  std::filesystem::path eventsURL(const QUuid& id) const;
  std::optional<std::filesystem::path> mediaURL(const QUuid& id) const override { return mediaURL(id, nullptr); }
  std::optional<std::filesystem::path> mediaURL(const QUuid& id, const CaptureEntry* entry) const;
  std::filesystem::path fileURL(const QUuid& id) const;
  // The same from an entry at hand, without reading its metadata again.
  std::filesystem::path fileURL(const CaptureEntry& entry) const;
  // The history's index file, beside the history folder (see HistoryIndexFile).
  std::filesystem::path indexURL() const;

  // Reading and listing.
  std::optional<CaptureEntry> entry(const QUuid& id) const;
  std::optional<CaptureEntry> loadEntry(const QUuid& id);
  std::expected<std::vector<CaptureEntry>, StoreError> allEntries();
  std::vector<QUuid> entriesNeedingRecognition() const;
  std::expected<CaptureDocument, StoreError> document(const QUuid& id) const;
  void loadDocument(const QUuid& id, std::function<void(std::expected<CaptureDocument, StoreError>)> completion);
  std::optional<QImage> thumbnail(const QUuid& id) const;

  // Saving.
  // Inline when the render is small and nothing is pending; `alwaysAsync` for work no one watches (an
  // assistant's capture), which always goes to the queue.
  void save(const CaptureDocument& document, std::function<void(std::expected<void, StoreError>)> completion,
            bool alwaysAsync = false);
  // The same for a project brought in from a file, rendered on the import queue.
  void saveImported(const CaptureDocument& document, std::function<void(std::expected<void, StoreError>)> completion);
  Ticket nextTicket();
  std::expected<Saved, StoreError> performSave(const CaptureDocument& document, Ticket ticket);
  std::expected<Saved, StoreError> write(const CaptureDocument& document, const QImage& image, const QByteArray& png,
                                         Ticket ticket);
  void finishSave(const std::expected<Saved, StoreError>& result,
                  const std::function<void(std::expected<void, StoreError>)>& completion);
  void announceSaved(const Saved& saved);
  static std::optional<QByteArray> thumbnailPNG(const QImage& image, double maxPixelSize);
  static bool hasSameContents(const QByteArray& bytes, const std::filesystem::path& file);

  // Staged files of a screenshot save, for the commit's title write-back.
  struct Staged {
    std::filesystem::path folder;
    CaptureDocument* document = nullptr;
    CaptureEntry* entry = nullptr;
    std::filesystem::path projectFile;
    std::filesystem::path metadataFile;
  };
  std::expected<bool, StoreError> commit(const Staged& staged, const QUuid& id, Ticket ticket);
  // The same for a folder without a project (a recording being filed): no title is written back.
  virtual std::expected<bool, StoreError> commitNew(const std::filesystem::path& staged, const QUuid& id, Ticket ticket);

  // Changes after saving.
  std::expected<bool, StoreError> setRecognizedText(const QString& text, std::optional<std::int64_t> codeCount,
                                                    const QUuid& id, const std::function<bool()>& shouldApply);
  std::expected<void, StoreError> rename(const QUuid& id, const QString& title);
  std::expected<void, StoreError> delete_(const QUuid& id);
  std::expected<void, StoreError> delete_(const QList<QUuid>& ids);
  std::expected<void, StoreError> removeFolder(const QUuid& id);
  void removeLeftovers(const QDateTime& now);
  std::int64_t diskUsage() const;
  int removeExpired(int retentionDays, const QDateTime& now = QDateTime::currentDateTimeUtc());

  // Recordings (see RecordingLibrary).
  std::expected<CaptureEntry, StoreError> addRecording(const Recording& recording, const QString& title,
                                                       const std::optional<QString>& app) override;
  nlohmann::json videoEdit(const QUuid& id) const override;
  std::expected<void, StoreError> setVideoEdit(const nlohmann::json& edit, const QUuid& id) override;
  std::optional<nlohmann::json> recordingEvents(const QUuid& id) const override;
  // Probes the item's recording on a worker thread, writes "thumbnail.png" and the media facts, then
  // announces the change and calls `completion` on the main thread. Returns at once; without a recording
  // file, `completion` runs at once on the calling thread.
  void makeRecordingThumbnail(const QUuid& id, std::function<void()> completion = {});
  static std::optional<QByteArray> thumbnailImage(const QImage& image, double maxPixelSize);

  // Tests stop a save at a named step ("staged.project", "exchanged", ...) to see what a crash leaves.
  static void setCrashPointForTesting(std::function<void(std::string_view step)> hook);
  static void reach(std::string_view step);

 private:
  // The entry in `text` when it decodes and names the item `id` whose folder it was read from.
  static std::optional<CaptureEntry> entryOf(const QUuid& id, const QByteArray& text);
  std::optional<CaptureEntry> repair(const QUuid& id);
  void setAsideDamagedEntry(const QUuid& id);
  void reportDamagedEntries();
  std::optional<std::vector<QUuid>> listItemIDs() const;
  std::expected<void, StoreError> writeEntry(const std::filesystem::path& file, const CaptureEntry& entry) const;
  void postChanged(const QList<QUuid>& ids);
  void startRecognition(const QUuid& id);
  std::expected<bool, StoreError> commitLocked(const std::filesystem::path& staged, const QUuid& id, Ticket ticket,
                                               const Staged* writeBack);
  std::expected<void, StoreError> renameProject(const QUuid& id, const QString& title,
                                                const std::optional<CaptureEntry>& current, bool& changed);
  bool salvageStagedRecording(const std::filesystem::path& staged);
  bool refreshRecordingFacts(const QUuid& id, const RecordingMedia::Info& info);
  // A recording filed just before the application was killed may have no thumbnail yet: the listing makes it.
  void makeMissingThumbnails(const std::vector<CaptureEntry>& entries);

  std::filesystem::path directory_;
  bool indexesText_;
  mutable std::mutex hooksLock_;
  RecognitionStarter recognitionStarter_;
  ShareCopySweep shareCopySweep_;
  DamagedEntryObserver damagedEntryObserver_;
  std::vector<std::filesystem::path> unreportedDamage_;

  std::mutex commitLock_;
  // Taken without the commit lock: a commit holds it through its writes to the disk, and a save asked on the
  // interface thread only needs its place in the order.
  std::atomic<Ticket> lastTicket_ = 0;
  std::map<QUuid, Ticket> committedTickets_;
  struct Rename {
    Ticket ticket;
    QString title;
  };
  std::map<QUuid, Rename> renames_;

  std::mutex thumbnailsLock_;
  std::condition_variable thumbnailsIdle_;
  int thumbnailsRunning_ = 0;
  // Recordings a thumbnail was made for in this run (or tried: a sound-only one never gets one).
  std::set<QUuid> thumbnailsMade_;
};

}  // namespace pictavo

Q_DECLARE_METATYPE(pictavo::CaptureStore*)
