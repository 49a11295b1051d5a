#include "capture/store/capture_index.h"

#include "platform/dispatch/dispatch_queue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QRegularExpression>
#include <QThreadPool>

#include <algorithm>

namespace pictavo {
namespace {

QThreadPool& metadataPool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(2);
    p->setObjectName(QStringLiteral("Orbeni.HistoryMetadata"));
    return p;
  }();
  return *pool;
}

QThreadPool& searchPool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(1);
    p->setObjectName(QStringLiteral("Orbeni.HistorySearch"));
    return p;
  }();
  return *pool;
}

bool isAscii(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
}

QString foldedForSearch(const QString& text, const QLocale& locale) {
  return locale.toLower(text).normalized(QString::NormalizationForm_C);
}

CaptureIndex::SearchText searchRecord(const CaptureEntry& entry, const QLocale& locale) {
  const QString text = CaptureIndex::searchableText(entry);
  if (!isAscii(text)) return {};
  return {foldedForSearch(text, locale)};
}

// Case-insensitive, but accents and widths count.
bool localizedCaseInsensitiveContains(const QString& text, const QString& word, const QLocale& locale) {
  return foldedForSearch(text, locale).contains(foldedForSearch(word, locale));
}

class LocaleWatcher : public QObject {
 public:
  explicit LocaleWatcher(std::function<void()> changed) : changed_(std::move(changed)) {
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LocaleChange) changed_();
    return false;
  }

 private:
  std::function<void()> changed_;
};

}  // namespace

CaptureIndex::Snapshot CaptureIndex::Snapshot::make(Entries entries) {
  Snapshot snapshot{std::move(entries), QLocale(), {}};
  for (const CaptureEntry& entry : snapshot.entries)
    snapshot.searchText.insert(entry.id, searchRecord(entry, snapshot.locale));
  return snapshot;
}

CaptureIndex::CaptureIndex(CaptureStore& store, Reader readEntries)
    : store_(store), readEntries_(std::move(readEntries)) {
  if (!readEntries_) readEntries_ = [&store] { return store.allEntries(); };
}

std::shared_ptr<CaptureIndex> CaptureIndex::create(CaptureStore& store, Reader readEntries) {
  std::shared_ptr<CaptureIndex> index(new CaptureIndex(store, std::move(readEntries)));
  index->observe();
  return index;
}

void CaptureIndex::observe() {
  std::weak_ptr<CaptureIndex> weak = weak_from_this();
  CaptureStore* store = &store_;
  observer_ = NotificationCenter::defaultCenter().addObserver(
      CaptureStore::changedNotification, [weak, store](const Notification& notification) {
        if (notification.object.value<CaptureStore*>() != store) return;
        MainQueue::async([weak, notification] {
          if (auto self = weak.lock()) self->storeDidChange(notification);
        });
      });
  localeObserver_ = std::make_unique<LocaleWatcher>([weak] {
    MainQueue::async([weak] {
      if (auto self = weak.lock()) self->localeDidChange();
    });
  });
}

CaptureIndex::~CaptureIndex() {
  if (scanOperation_) scanOperation_->cancel();
}

std::shared_ptr<CaptureIndex> CaptureIndex::shared() {
  static std::shared_ptr<CaptureIndex> index = create(CaptureStore::shared());
  return index;
}

std::shared_ptr<CaptureIndex> CaptureIndex::index(CaptureStore& store) {
  if (&store == &CaptureStore::shared()) return shared();
  return create(store);
}

QString CaptureIndex::searchableText(const CaptureEntry& entry) {
  return entry.title + u' ' + entry.recognizedText + u' ' + entry.sourceApp.value_or(QString());
}

void CaptureIndex::postChanged() {
  NotificationCenter::defaultCenter().post(changedNotification, QVariant::fromValue(this));
}

void CaptureIndex::startLoading(Reader reader) {
  const std::uint64_t token = scanGeneration_;
  auto operation = std::make_shared<Operation>();
  scanOperation_ = operation;
  std::weak_ptr<CaptureIndex> weak = weak_from_this();
  std::weak_ptr<Operation> weakOperation = operation;
  metadataPool().start([weak, weakOperation, token, reader = std::move(reader)] {
    {
      auto op = weakOperation.lock();
      if (!op || op->isCancelled()) return;
    }
    LoadResult result = reader();
    std::optional<Snapshot> snapshot;
    if (result) snapshot = Snapshot::make(*result);
    MainQueue::async([weak, weakOperation, token, result = std::move(result), snapshot = std::move(snapshot)]() mutable {
      auto self = weak.lock();
      auto op = weakOperation.lock();
      if (!self || self->scanGeneration_ != token || !op || op->isCancelled()) return;
      self->finishLoading(std::move(result), std::move(snapshot));
    });
  });
}

void CaptureIndex::finishLoading(LoadResult result, std::optional<Snapshot> snapshot) {
  if (snapshot && !pendingChanges_.empty()) {
    const QList<QUuid> changed(pendingChanges_.begin(), pendingChanges_.end());
    pendingChanges_.clear();
    CaptureStore* store = &store_;
    startLoading([changed, entries = snapshot->entries, store]() -> LoadResult {
      return merge(changed, entries, *store);
    });
    return;
  }
  scanOperation_.reset();
  isLoading_ = false;
  ++version_;
  if (!snapshot) {
    loadError_ = result.error();
  } else {
    cachedEntries_ = std::move(snapshot->entries);
    searchText_ = std::move(snapshot->searchText);
    searchLocale_ = snapshot->locale;
  }
  pendingChanges_.clear();
  auto waiters = std::move(loadWaiters_);
  loadWaiters_.clear();
  postChanged();
  const LoadResult delivered = snapshot ? LoadResult(*cachedEntries_) : LoadResult(std::unexpected(*loadError_));
  for (auto& waiter : waiters) waiter(delivered);
}

CaptureIndex::Entries CaptureIndex::merge(const QList<QUuid>& changed, Entries into, CaptureStore& store) {
  Entries reread;
  for (const QUuid& id : changed)
    if (auto entry = store.loadEntry(id)) reread.push_back(std::move(*entry));
  const QSet<QUuid> ids(changed.begin(), changed.end());
  Entries merged;
  merged.reserve(into.size() + reread.size());
  for (CaptureEntry& entry : into)
    if (!ids.contains(entry.id)) merged.push_back(std::move(entry));
  for (CaptureEntry& entry : reread) merged.push_back(std::move(entry));
  sortIntoHistoryOrder(merged);
  return merged;
}

void CaptureIndex::storeDidChange(const Notification& notification) {
  ++version_;
  const QVariant value = notification.userInfo.value(CaptureStore::changedIDsKey);
  if (!value.canConvert<QList<QUuid>>() || value.metaType() != QMetaType::fromType<QList<QUuid>>()) {
    reload();
    postChanged();
    return;
  }
  const QList<QUuid> changed = value.value<QList<QUuid>>();
  ++generation_;
  cachedUsage_.reset();
  if (cachedEntries_) {
    cachedEntries_ = merge(changed, std::move(*cachedEntries_), store_);
    for (const QUuid& id : changed) searchText_.remove(id);
    const QSet<QUuid> ids(changed.begin(), changed.end());
    for (const CaptureEntry& entry : *cachedEntries_)
      if (ids.contains(entry.id)) searchText_.insert(entry.id, searchRecord(entry, searchLocale_));
    postChanged();
  } else if (isLoading_) {
    pendingChanges_.insert(changed.begin(), changed.end());
  } else {
    reload();
    postChanged();
  }
}

void CaptureIndex::localeDidChange() {
  reload();
  postChanged();
}

void CaptureIndex::reload() {
  ++version_;
  ++generation_;
  cachedEntries_.reset();
  searchText_.clear();
  cachedUsage_.reset();
  ++scanGeneration_;
  if (scanOperation_) scanOperation_->cancel();
  scanOperation_.reset();
  isLoading_ = false;
  loadError_.reset();
  pendingChanges_.clear();
  if (!loadWaiters_.empty()) {
    isLoading_ = true;
    startLoading(readEntries_);
  }
}

void CaptureIndex::ensureLoading() {
  if (isLoading_ || loadError_) return;
  isLoading_ = true;
  startLoading(readEntries_);
}

CaptureIndex::Entries CaptureIndex::entries() {
  if (cachedEntries_) return *cachedEntries_;
  ensureLoading();
  return {};
}

void CaptureIndex::entries(std::function<void(const LoadResult&)> completion) {
  if (cachedEntries_) {
    completion(*cachedEntries_);
    return;
  }
  if (loadError_) reload();
  loadWaiters_.push_back(std::move(completion));
  if (!isLoading_) {
    isLoading_ = true;
    startLoading(readEntries_);
  }
}

CaptureIndex::Entries CaptureIndex::search(const QString& query) {
  return filter(entries(), query, searchText_, searchLocale_);
}

std::shared_ptr<CaptureIndex::Operation> CaptureIndex::search(const QString& query,
                                                              std::function<void(Entries)> completion) {
  // The queue keeps the operation alive until it has run, whether or not the caller keeps it.
  auto operation = std::make_shared<Operation>();
  searchPool().start([operation, list = entries(), map = searchText_, locale = searchLocale_, query,
                      completion = std::move(completion)]() mutable {
    if (operation->isCancelled()) return;
    Entries found = filter(list, query, map, locale, operation.get());
    MainQueue::async([operation, found = std::move(found), completion = std::move(completion)]() mutable {
      if (operation->isCancelled()) return;
      completion(std::move(found));
    });
  });
  return operation;
}

CaptureIndex::Entries CaptureIndex::filter(const Entries& entries, const QString& query, const SearchMap& searchText,
                                           const QLocale& locale, const Operation* operation) {
  static const QRegularExpression whitespace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  const QStringList words = query.split(whitespace, Qt::SkipEmptyParts);
  if (words.isEmpty()) return entries;
  const bool asciiQuery = std::all_of(words.begin(), words.end(), isAscii);
  QStringList folded;
  for (const QString& word : words) folded.push_back(foldedForSearch(word, locale));

  Entries matches;
  for (const CaptureEntry& entry : entries) {
    if (operation && operation->isCancelled()) return {};
    const auto record = searchText.constFind(entry.id);
    if (record == searchText.constEnd()) continue;
    bool all = true;
    if (asciiQuery && record->folded) {
      for (const QString& word : folded) all = all && record->folded->contains(word, Qt::CaseSensitive);
    } else {
      const QString text = searchableText(entry);
      for (const QString& word : words) all = all && localizedCaseInsensitiveContains(text, word, locale);
    }
    if (all) matches.push_back(entry);
  }
  return matches;
}

void CaptureIndex::usage(std::function<void(std::int64_t)> completion) {
  if (cachedUsage_) {
    completion(*cachedUsage_);
    return;
  }
  usageWaiters_.push_back(std::move(completion));
  computeUsage();
}

void CaptureIndex::computeUsage() {
  if (usageInFlight_ || usageWaiters_.empty()) return;
  usageInFlight_ = true;
  const std::uint64_t token = generation_;
  std::weak_ptr<CaptureIndex> weak = weak_from_this();
  CaptureStore* store = &store_;
  QThreadPool::globalInstance()->start([weak, token, store] {
    const std::int64_t bytes = store->diskUsage();
    MainQueue::async([weak, token, bytes] {
      auto self = weak.lock();
      if (!self) return;
      self->usageInFlight_ = false;
      if (self->generation_ != token) {
        self->computeUsage();
        return;
      }
      self->cachedUsage_ = bytes;
      auto waiters = std::move(self->usageWaiters_);
      self->usageWaiters_.clear();
      for (auto& waiter : waiters) waiter(bytes);
    });
  });
}

}  // namespace pictavo
