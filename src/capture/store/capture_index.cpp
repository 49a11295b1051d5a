#include "capture/store/capture_index.h"

#include "capture/store/in_parallel.h"
#include "platform/dispatch/dispatch_queue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QRegularExpression>
#include <QSet>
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

QString foldedForSearch(const QString& text, const QLocale& locale) {
  return locale.toLower(text).normalized(QString::NormalizationForm_C);
}

CaptureIndex::Entries rereadChanged(const QList<QUuid>& changed, CaptureStore& store) {
  CaptureIndex::Entries reread;
  for (const QUuid& id : changed)
    if (auto entry = store.loadEntry(id)) reread.push_back(std::move(*entry));
  return reread;
}

const CaptureIndex::SnapshotPtr& emptySnapshot() {
  static const CaptureIndex::SnapshotPtr empty = std::make_shared<const CaptureIndex::Snapshot>();
  return empty;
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

CaptureIndex::SnapshotPtr CaptureIndex::Snapshot::make(Entries entries, const QLocale& locale) {
  auto snapshot = std::make_shared<Snapshot>();
  snapshot->locale = locale;
  snapshot->folded.resize(entries.size());
  constexpr std::size_t block = 4096;
  inParallel((entries.size() + block - 1) / block, 4, 2, [&](std::size_t b) {
    for (std::size_t i = b * block; i < std::min(entries.size(), (b + 1) * block); ++i)
      snapshot->folded[i] = foldedForSearch(searchableText(entries[i]), locale);
  });
  snapshot->entries = std::move(entries);
  return snapshot;
}

CaptureIndex::SnapshotPtr CaptureIndex::Snapshot::replacing(const QList<QUuid>& changed, Entries reread) const {
  const QSet<QUuid> ids(changed.begin(), changed.end());
  sortIntoHistoryOrder(reread);
  auto next = std::make_shared<Snapshot>();
  next->locale = locale;
  next->entries.reserve(entries.size() + reread.size());
  next->folded.reserve(entries.size() + reread.size());
  // A stable merge: at equal moments the entries kept come before the ones read again.
  std::size_t kept = 0;
  auto skipChanged = [&] {
    while (kept < entries.size() && ids.contains(entries[kept].id)) ++kept;
  };
  skipChanged();
  for (CaptureEntry& entry : reread) {
    while (kept < entries.size() && !historyOrder(entry, entries[kept])) {
      next->entries.push_back(entries[kept]);
      next->folded.push_back(folded[kept]);
      ++kept;
      skipChanged();
    }
    next->folded.push_back(foldedForSearch(searchableText(entry), locale));
    next->entries.push_back(std::move(entry));
  }
  for (; kept < entries.size(); ++kept) {
    if (ids.contains(entries[kept].id)) continue;
    next->entries.push_back(entries[kept]);
    next->folded.push_back(folded[kept]);
  }
  return next;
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

std::shared_ptr<void> CaptureIndex::StoreReads::begin() {
  std::lock_guard lock(mutex_);
  ++running_;
  return std::shared_ptr<void>(nullptr, [this](void*) {
    std::lock_guard lock(mutex_);
    if (--running_ == 0) none_.notify_all();
  });
}

void CaptureIndex::StoreReads::waitUntilNone() {
  std::unique_lock lock(mutex_);
  none_.wait(lock, [this] { return running_ == 0; });
}

CaptureIndex::~CaptureIndex() {
  if (scanOperation_) scanOperation_->cancel();
  // Workers not yet reading see the index gone and skip the store.
  storeReads_.waitUntilNone();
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
  metadataPool().start([weak, weakOperation, token, reader = std::move(reader), reading = storeReads_.begin()] {
    {
      auto op = weakOperation.lock();
      if (!op || op->isCancelled()) return;
    }
    LoadResult result = reader();
    SnapshotPtr snapshot;
    if (result) snapshot = Snapshot::make(std::move(*result));
    if (snapshot) result = Entries{};  // one copy only: the snapshot's
    MainQueue::async([weak, weakOperation, token, result = std::move(result), snapshot = std::move(snapshot)]() mutable {
      auto self = weak.lock();
      auto op = weakOperation.lock();
      if (!self || self->scanGeneration_ != token || !op || op->isCancelled()) return;
      self->finishLoading(std::move(result), std::move(snapshot));
    });
  });
}

void CaptureIndex::finishLoading(LoadResult result, SnapshotPtr snapshot) {
  scanOperation_.reset();
  isLoading_ = false;
  ++version_;
  if (!snapshot) {
    loadError_ = result.error();
    pendingChanges_.clear();
  } else {
    snapshot_ = std::move(snapshot);
  }
  // Changes that came in meanwhile are merged before anyone hears of the listing.
  if (snapshot_ && !pendingChanges_.empty()) {
    isLoading_ = true;
    startMerging();
    return;
  }
  auto waiters = std::move(loadWaiters_);
  loadWaiters_.clear();
  postChanged();
  if (waiters.empty()) return;
  const Listing delivered = snapshot_ ? Listing(snapshot_) : Listing(std::unexpected(*loadError_));
  for (auto& waiter : waiters) waiter(delivered);
}

void CaptureIndex::storeDidChange(const Notification& notification) {
  const QVariant value = notification.userInfo.value(CaptureStore::changedIDsKey);
  if (!value.canConvert<QList<QUuid>>() || value.metaType() != QMetaType::fromType<QList<QUuid>>()) {
    reload();
    postChanged();
    return;
  }
  const QList<QUuid> changed = value.value<QList<QUuid>>();
  ++generation_;
  cachedUsage_.reset();
  if (snapshot_ || isLoading_) {
    pendingChanges_.insert(changed.begin(), changed.end());
    if (snapshot_) startMerging();
  } else {
    reload();
    postChanged();
  }
}

// Reads the changed entries and merges them into a new snapshot on a worker; the main thread only swaps it in.
// One merge at a time, so changes apply in the order they came.
void CaptureIndex::startMerging() {
  if (isMerging_ || pendingChanges_.empty() || !snapshot_) return;
  isMerging_ = true;
  const QList<QUuid> changed(pendingChanges_.begin(), pendingChanges_.end());
  pendingChanges_.clear();
  const std::uint64_t token = scanGeneration_;
  std::weak_ptr<CaptureIndex> weak = weak_from_this();
  metadataPool().start([weak, token, changed, base = snapshot_, store = &store_, reading = storeReads_.begin()] {
    if (weak.expired()) return;
    SnapshotPtr merged = base->replacing(changed, rereadChanged(changed, *store));
    MainQueue::async([weak, token, merged = std::move(merged)]() mutable {
      auto self = weak.lock();
      if (!self || self->scanGeneration_ != token) return;
      self->finishMerging(std::move(merged));
    });
  });
}

void CaptureIndex::finishMerging(SnapshotPtr merged) {
  isMerging_ = false;
  snapshot_ = std::move(merged);
  if (isLoading_) {
    // The first listing, now with what changed while it was read.
    finishLoading(LoadResult(Entries{}), snapshot_);
    return;
  }
  ++version_;
  postChanged();
  startMerging();
}

void CaptureIndex::localeDidChange() {
  reload();
  postChanged();
}

void CaptureIndex::reload() {
  ++version_;
  ++generation_;
  snapshot_.reset();
  lastSearch_.reset();
  cachedUsage_.reset();
  ++scanGeneration_;
  if (scanOperation_) scanOperation_->cancel();
  scanOperation_.reset();
  isLoading_ = false;
  isMerging_ = false;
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

const CaptureIndex::Entries& CaptureIndex::entries() { return snapshot()->entries; }

CaptureIndex::SnapshotPtr CaptureIndex::snapshot() {
  if (snapshot_) return snapshot_;
  ensureLoading();
  return emptySnapshot();
}

void CaptureIndex::entries(std::function<void(const Listing&)> completion) {
  if (snapshot_) {
    completion(Listing(snapshot_));
    return;
  }
  if (loadError_) reload();
  loadWaiters_.push_back(std::move(completion));
  if (!isLoading_) {
    isLoading_ = true;
    startLoading(readEntries_);
  }
}

CaptureIndex::Entries CaptureIndex::search(const QString& query) { return filter(*snapshot(), query); }

std::shared_ptr<CaptureIndex::Operation> CaptureIndex::search(const QString& query,
                                                              std::function<void(Entries)> completion) {
  return startSearch(query, [completion = std::move(completion)](const Match& found) {
    Entries entries;
    if (found.positions) {
      entries.reserve(found.positions->size());
      for (std::uint32_t at : *found.positions) entries.push_back(found.snapshot->entries[at]);
    } else {
      entries = found.snapshot->entries;
    }
    return std::function<void()>([completion, entries = std::move(entries)]() mutable { completion(std::move(entries)); });
  });
}

std::shared_ptr<CaptureIndex::Operation> CaptureIndex::match(const QString& query, std::function<void(Match)> completion) {
  return startSearch(query, [completion = std::move(completion)](const Match& found) {
    return std::function<void()>([completion, found] { completion(found); });
  });
}

std::shared_ptr<CaptureIndex::Operation> CaptureIndex::startSearch(
    const QString& query, std::function<std::function<void()>(const Match&)> answer) {
  // The queue keeps the operation alive until it has run, whether or not the caller keeps it.
  auto operation = std::make_shared<Operation>();
  SnapshotPtr current = snapshot();
  QStringList words = searchWords(query, current->locale);
  std::shared_ptr<const Positions> within;
  if (lastSearch_ && lastSearch_->snapshot == current && narrows(lastSearch_->words, words))
    within = lastSearch_->positions;
  std::weak_ptr<CaptureIndex> weak = weak_from_this();
  searchPool().start([weak, operation, current, words, within, answer = std::move(answer)]() mutable {
    if (operation->isCancelled()) return;
    Match found{current, nullptr};
    if (!words.isEmpty())
      found.positions = std::make_shared<const Positions>(matching(*current, words, within.get(), operation.get()));
    if (operation->isCancelled()) return;
    MainQueue::async([weak, operation, current, words, found, deliver = answer(found)]() mutable {
      if (auto self = weak.lock(); self && found.positions) self->lastSearch_ = LastSearch{current, words, found.positions};
      if (operation->isCancelled()) return;
      deliver();
    });
  });
  return operation;
}

QStringList CaptureIndex::searchWords(const QString& query, const QLocale& locale) {
  static const QRegularExpression whitespace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  QStringList words = query.split(whitespace, Qt::SkipEmptyParts);
  for (QString& word : words) word = foldedForSearch(word, locale);
  return words;
}

// In blocks on a few threads, each block's matches kept in order, so that a keystroke over a large history
// answers within a frame.
CaptureIndex::Positions CaptureIndex::matching(const Snapshot& snapshot, const QStringList& words,
                                               const Positions* within, const Operation* operation) {
  constexpr std::size_t block = 4096;
  const std::size_t count = within ? within->size() : snapshot.entries.size();
  std::vector<Positions> found((count + block - 1) / block);
  inParallel(found.size(), 4, 2, [&](std::size_t b) {
    if (operation && operation->isCancelled()) return;
    for (std::size_t i = b * block; i < std::min(count, (b + 1) * block); ++i) {
      const std::uint32_t at = within ? (*within)[i] : std::uint32_t(i);
      const QString& text = snapshot.folded[at];
      if (std::ranges::all_of(words, [&](const QString& word) { return text.contains(word, Qt::CaseSensitive); }))
        found[b].push_back(at);
    }
  });
  if (operation && operation->isCancelled()) return {};
  Positions all;
  for (const Positions& part : found) all.insert(all.end(), part.begin(), part.end());
  return all;
}

bool CaptureIndex::narrows(const QStringList& previous, const QStringList& next) {
  if (previous.isEmpty()) return false;
  return std::ranges::all_of(previous, [&](const QString& word) {
    return std::ranges::any_of(next, [&](const QString& longer) { return longer.contains(word, Qt::CaseSensitive); });
  });
}

CaptureIndex::Entries CaptureIndex::filter(const Snapshot& snapshot, const QString& query, const Operation* operation) {
  const QStringList words = searchWords(query, snapshot.locale);
  if (words.isEmpty()) return snapshot.entries;
  Entries matches;
  for (std::uint32_t at : matching(snapshot, words, nullptr, operation)) matches.push_back(snapshot.entries[at]);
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
  QThreadPool::globalInstance()->start([weak, token, store, reading = storeReads_.begin()] {
    if (weak.expired()) return;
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
