#pragma once

#include "capture/store/capture_entry.h"
#include "capture/store/capture_store.h"
#include "platform/notifications/notification_center.h"

#include <QHash>
#include <QLocale>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QObject;

namespace pictavo {

// The in-memory, newest-first view of the history through which windows list, search and size it. It
// loads once in the background, then applies the store's change notifications entry by entry. Main thread.
class CaptureIndex : public std::enable_shared_from_this<CaptureIndex> {
 public:
  static inline const QString changedNotification = QStringLiteral("Orbeni.CaptureIndexChanged");

  struct SearchText {
    std::optional<QString> folded;  // only for ASCII text
  };
  using SearchMap = QHash<QUuid, SearchText>;
  using Entries = std::vector<CaptureEntry>;
  using LoadResult = std::expected<Entries, StoreError>;
  using Reader = std::function<LoadResult()>;

  struct Snapshot {
    Entries entries;
    QLocale locale;
    SearchMap searchText;
    static Snapshot make(Entries entries);
  };

  // Background work that the caller may cancel; a cancelled operation never calls back.
  class Operation {
   public:
    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }

   private:
    std::atomic<bool> cancelled_{false};
  };

  static std::shared_ptr<CaptureIndex> create(CaptureStore& store, Reader readEntries = {});
  static std::shared_ptr<CaptureIndex> shared();
  static std::shared_ptr<CaptureIndex> index(CaptureStore& store);
  ~CaptureIndex();

  Entries entries();
  bool isLoaded() const { return cachedEntries_.has_value(); }
  bool isLoading() const { return isLoading_; }
  const std::optional<StoreError>& loadError() const { return loadError_; }
  void entries(std::function<void(const LoadResult&)> completion);
  void reload();
  Entries search(const QString& query);
  std::shared_ptr<Operation> search(const QString& query, std::function<void(Entries)> completion);
  void usage(std::function<void(std::int64_t)> completion);
  std::uint64_t version() const { return version_; }

  static QString searchableText(const CaptureEntry& entry);
  static Entries filter(const Entries& entries, const QString& query, const SearchMap& searchText,
                        const QLocale& locale, const Operation* operation = nullptr);
  static Entries merge(const QList<QUuid>& changed, Entries into, CaptureStore& store);

 private:
  CaptureIndex(CaptureStore& store, Reader readEntries);
  void observe();
  void startLoading(Reader reader);
  void finishLoading(LoadResult result, std::optional<Snapshot> snapshot);
  void storeDidChange(const Notification& notification);
  void localeDidChange();
  void computeUsage();
  void postChanged();
  void ensureLoading();

  CaptureStore& store_;
  std::optional<Entries> cachedEntries_;
  SearchMap searchText_;
  QLocale searchLocale_;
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
  std::vector<std::function<void(const LoadResult&)>> loadWaiters_;
  bool isLoading_ = false;
  std::optional<StoreError> loadError_;
  std::uint64_t version_ = 0;
};

}  // namespace pictavo

Q_DECLARE_METATYPE(pictavo::CaptureIndex*)
