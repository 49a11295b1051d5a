#pragma once

#include "capture/store/background_operation.h"
#include "capture/store/capture_entry.h"
#include "capture/store/capture_store.h"
#include "platform/notifications/notification_center.h"

#include <QLocale>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <atomic>
#include <condition_variable>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class QObject;

namespace pictavo {

// The in-memory, newest-first view of the history through which windows list, search and size it. It
// loads once in the background, then applies the store's change notifications entry by entry, reading and
// merging them off the main thread. Main thread.
class CaptureIndex : public std::enable_shared_from_this<CaptureIndex> {
 public:
  static inline const QString changedNotification = QStringLiteral("Orbeni.CaptureIndexChanged");

  using Entries = std::vector<CaptureEntry>;
  using LoadResult = std::expected<Entries, StoreError>;
  using Reader = std::function<LoadResult()>;
  using Positions = std::vector<std::uint32_t>;

  // One listing, never changed once made, shared by everyone who reads it: the entries in history order and
  // each one's search text, folded once (lower case in the locale, NFC).
  struct Snapshot {
    Entries entries;
    std::vector<QString> folded;
    QLocale locale;
    static std::shared_ptr<const Snapshot> make(Entries entries, const QLocale& locale = QLocale());
    // This listing with the entries of `changed` replaced by `reread` (those still in the history); the others
    // keep their folded text.
    std::shared_ptr<const Snapshot> replacing(const QList<QUuid>& changed, Entries reread) const;
  };
  using SnapshotPtr = std::shared_ptr<const Snapshot>;
  // What a listing's waiters get: the listing itself, shared rather than copied, or why it could not be read.
  using Listing = std::expected<SnapshotPtr, StoreError>;

  using Operation = BackgroundOperation;

  static std::shared_ptr<CaptureIndex> create(CaptureStore& store, Reader readEntries = {});
  static std::shared_ptr<CaptureIndex> shared();
  static std::shared_ptr<CaptureIndex> index(CaptureStore& store);
  ~CaptureIndex();

  // The current listing (empty, and a load started, while nothing is loaded). Valid until the next change
  // is applied; keep `snapshot()` to hold it longer.
  const Entries& entries();
  SnapshotPtr snapshot();
  std::size_t count() const { return snapshot_ ? snapshot_->entries.size() : 0; }
  bool isLoaded() const { return snapshot_ != nullptr; }
  bool isLoading() const { return isLoading_; }
  const std::optional<StoreError>& loadError() const { return loadError_; }
  void entries(std::function<void(const Listing&)> completion);
  void reload();
  Entries search(const QString& query);
  // A search's answer without copies: the positions in `snapshot` that match, in order; none: every entry.
  struct Match {
    SnapshotPtr snapshot;
    std::shared_ptr<const Positions> positions;
  };
  // Both narrow the previous answer when the new words only add to the previous ones (typing on).
  std::shared_ptr<Operation> search(const QString& query, std::function<void(Entries)> completion);
  std::shared_ptr<Operation> match(const QString& query, std::function<void(Match)> completion);
  void usage(std::function<void(std::int64_t)> completion);
  std::uint64_t version() const { return version_; }

  static QString searchableText(const CaptureEntry& entry);
  // The query's words, folded as the search text is; none for a blank query.
  static QStringList searchWords(const QString& query, const QLocale& locale);
  // Positions in `snapshot` whose text holds every word, looked for among `within` when given.
  static Positions matching(const Snapshot& snapshot, const QStringList& words, const Positions* within = nullptr,
                            const Operation* operation = nullptr);
  // True when every entry that matches `next` also matches `previous`.
  static bool narrows(const QStringList& previous, const QStringList& next);
  static Entries filter(const Snapshot& snapshot, const QString& query, const Operation* operation = nullptr);

 private:
  struct LastSearch {
    SnapshotPtr snapshot;
    QStringList words;
    std::shared_ptr<const Positions> positions;
  };

  // Counts the workers reading the store; the index waits for them when it goes, as the store may go next.
  class StoreReads {
   public:
    std::shared_ptr<void> begin();
    void waitUntilNone();

   private:
    std::mutex mutex_;
    std::condition_variable none_;
    int running_ = 0;
  };

  CaptureIndex(CaptureStore& store, Reader readEntries);
  // Searches on a worker, where `answer` turns the match into what is then run on the main thread.
  std::shared_ptr<Operation> startSearch(const QString& query, std::function<std::function<void()>(const Match&)> answer);
  void observe();
  void startLoading(Reader reader);
  void finishLoading(LoadResult result, SnapshotPtr snapshot);
  void storeDidChange(const Notification& notification);
  void startMerging();
  void finishMerging(SnapshotPtr merged);
  void localeDidChange();
  void computeUsage();
  void postChanged();
  void ensureLoading();

  CaptureStore& store_;
  SnapshotPtr snapshot_;
  std::optional<std::int64_t> cachedUsage_;
  std::uint64_t generation_ = 0;
  std::vector<std::function<void(std::int64_t)>> usageWaiters_;
  bool usageInFlight_ = false;
  NotificationCenter::Observation observer_;
  std::unique_ptr<QObject> localeObserver_;
  Reader readEntries_;
  std::shared_ptr<Operation> scanOperation_;
  std::uint64_t scanGeneration_ = 0;
  std::set<QUuid> pendingChanges_;
  bool isMerging_ = false;
  std::vector<std::function<void(const Listing&)>> loadWaiters_;
  bool isLoading_ = false;
  std::optional<StoreError> loadError_;
  std::uint64_t version_ = 0;
  std::optional<LastSearch> lastSearch_;
  StoreReads storeReads_;
};

}  // namespace pictavo

Q_DECLARE_METATYPE(pictavo::CaptureIndex*)
