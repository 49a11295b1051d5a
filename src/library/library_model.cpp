#include "library/library_model.h"

#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"

#include <QSet>
#include <QTimeZone>

#include <algorithm>

namespace pictavo {
namespace {

// AppSettings prefixes its names with "Orbeni."; the keys are kept whole for readers of the defaults.
QString settingName(const QString& key) { return key.mid(QStringLiteral("Orbeni.").size()); }

}  // namespace

LibraryModel::LibraryModel(std::shared_ptr<CaptureIndex> index, AppSettings& settings, PinnedIDs pinnedIDs,
                           Clock clock)
    : index_(std::move(index)),
      settings_(settings),
      pinnedIDs_(std::move(pinnedIDs)),
      clock_(std::move(clock)),
      filter_(LVC::storedFilter(settings.defaults())),
      sort_(LVC::storedSort(settings.defaults())),
      viewMode_(LVC::storedViewMode(settings.defaults())) {}

void LibraryModel::setFilter(LVC::Filter filter) {
  filter_ = filter;
  settings_.set(UserDefaults::Value{rawValue(filter)}, settingName(LVC::DefaultsKey::filter), false);
  restartReload();
}

void LibraryModel::setRange(LVC::Range range) {
  range_ = range;
  restartReload();
}

bool LibraryModel::setSort(LVC::Sort sort) {
  if (sort == sort_) {
    notify(hooks.headerChanged);
    return false;
  }
  sort_ = sort;
  settings_.set(UserDefaults::Value{rawValue(sort)}, settingName(LVC::DefaultsKey::sort), false);
  restartReload();
  return true;
}

void LibraryModel::setViewMode(LVC::ViewMode mode) {
  if (mode == viewMode_) return;
  const std::set<QUuid> remembered = selection_;
  viewMode_ = mode;
  settings_.set(UserDefaults::Value{rawValue(mode)}, settingName(LVC::DefaultsKey::viewMode), false);
  notify(hooks.headerChanged);
  reloadKeepingSelection(remembered);
}

void LibraryModel::clearFilters() {
  searchText_.clear();
  range_ = LVC::Range::anyTime;
  setFilter(LVC::Filter::all);
}

void LibraryModel::search(const QString& query) {
  searchText_ = query;
  restartReload();
}

void LibraryModel::searchTextChanged(const QString& text) {
  searchText_ = text;
  // A cleared box needs no search: the whole history is the base the page already has.
  if (!index_->isLoaded() || query().isEmpty()) {
    restartReload();
    return;
  }
  const std::uint64_t generation = ++searchGeneration_;
  if (searchOperation_) searchOperation_->cancel();
  const std::uint64_t version = index_->version();
  const QString asked = query();
  std::weak_ptr<int> alive = lifetime_;
  searchOperation_ = index_->search(asked, [this, alive, generation, version, asked](Entries found) {
    // Only the answer to the latest question about the current history is shown.
    if (alive.expired() || generation != searchGeneration_ || index_->version() != version || query() != asked) return;
    searchOperation_.reset();
    reload(std::move(found));
  });
}

void LibraryModel::stopSearching() {
  ++searchGeneration_;
  if (searchOperation_) searchOperation_->cancel();
  searchOperation_.reset();
}

void LibraryModel::restartReload() {
  ++searchGeneration_;
  if (searchOperation_) searchOperation_->cancel();
  searchOperation_.reset();
  reload();
}

void LibraryModel::reload(std::optional<Entries> searchResults) {
  const std::set<QUuid> remembered = selection_;
  const std::set<QUuid> oldPinned = std::move(pinned_);
  pinned_ = pinnedIDs_ ? pinnedIDs_() : std::set<QUuid>{};
  const CaptureIndex::SnapshotPtr listed = index_->snapshot();
  const Entries& entries = listed->entries;
  allCount_ = static_cast<int>(entries.size());

  const QDateTime now = clock_();
  const QDate today = now.toLocalTime().date();
  const QByteArray zone = QTimeZone::systemTimeZoneId();
  const QString language = L10n::appLanguage();
  const bool reused = baseVersion_ == index_->version() && baseSort_ == sort_ && baseLanguage_ == language &&
                      baseDay_ == today && baseTimeZone_ == zone;
  if (!reused) {
    Entries sorted = LVC::sortEntries(entries, sort_);
    std::vector<LVC::Section> sections;
    if (sort_ == LVC::Sort::newest || sort_ == LVC::Sort::oldest) {
      sections = LVC::daySections(sorted);
    } else if (!sorted.empty()) {
      sections.push_back({QString(), std::move(sorted)});
    }
    base_ = shown(std::move(sections));
    baseVersion_ = index_->version();
    baseSort_ = sort_;
    baseLanguage_ = language;
    baseDay_ = today;
    baseTimeZone_ = zone;
    ++cacheBuilds_;
  }

  const QString asked = query();
  std::shared_ptr<const Shown> next = base_;
  if (!asked.isEmpty() || filter_ != LVC::Filter::all || range_ != LVC::Range::anyTime) {
    Entries candidates = searchResults ? std::move(*searchResults) : asked.isEmpty() ? entries : index_->search(asked);
    if (filter_ != LVC::Filter::all || range_ != LVC::Range::anyTime)
      candidates = LVC::filterEntries(candidates, filter_, range_, pinned_, now);
    QSet<QUuid> admitted;
    admitted.reserve(qsizetype(candidates.size()));
    for (const auto& e : candidates) admitted.insert(e.id);
    std::vector<LVC::Section> sections;
    for (const auto& base : base_->sections) {
      LVC::Section narrowed{base.title, {}};
      for (const auto& e : base.entries)
        if (admitted.contains(e.id)) narrowed.entries.push_back(e);
      if (!narrowed.entries.empty()) sections.push_back(std::move(narrowed));
    }
    next = shown(std::move(sections));
  }
  const bool sameShown = next == shown_;
  std::vector<QUuid> displayed;
  if (!sameShown) {
    displayed.reserve(displayedIDs_.size());
    for (const auto& section : next->sections)
      for (const auto& e : section.entries) displayed.push_back(e.id);
  }

  // Unchanged content keeps the views (scroll, hover, thumbnails) as they are; with nothing selected the
  // reload goes on so that the first capture gets selected.
  if (reused && oldPinned == pinned_ && (sameShown || displayed == displayedIDs_) &&
      (isSelecting_ || !remembered.empty() || displayedIDs_.empty())) {
    notify(hooks.headerChanged);
    return;
  }
  if (!sameShown) displayedIDs_ = std::move(displayed);
  shown_ = std::move(next);
  notify(hooks.headerChanged);
  reloadKeepingSelection(remembered);
}

std::shared_ptr<const LibraryModel::Shown> LibraryModel::shown(std::vector<LVC::Section> sections) {
  auto made = std::make_shared<Shown>();
  made->rows = LVC::listRows(sections);
  made->sections = std::move(sections);
  return made;
}

QString LibraryModel::countText() const {
  return Format::captureCount(allCount_);
}

void LibraryModel::reloadKeepingSelection(const std::set<QUuid>& remembered) {
  notify(hooks.reloadViews);
  if (!isSelecting_ && !showsAny(remembered)) {
    select(sections().empty() ? std::set<QUuid>{} : std::set<QUuid>{sections().front().entries.front().id});
  } else {
    select(remembered);
  }
}

std::vector<CaptureEntry> LibraryModel::selectedEntries() const {
  std::vector<CaptureEntry> result;
  for (const auto& section : sections())
    for (const auto& e : section.entries) {
      if (result.size() == selection_.size()) return result;
      if (selection_.contains(e.id)) result.push_back(e);
    }
  return result;
}

std::vector<QUuid> LibraryModel::selectedIDs() const {
  std::vector<QUuid> ids;
  for (const auto& e : selectedEntries()) ids.push_back(e.id);
  return ids;
}

void LibraryModel::select(const std::set<QUuid>& ids) {
  selection_.clear();
  for (const QUuid& id : displayedIDs_)
    if (ids.contains(id)) selection_.insert(id);
  notify(hooks.selectionChanged);
}

bool LibraryModel::showsAny(const std::set<QUuid>& ids) const {
  return std::ranges::any_of(displayedIDs_, [&](const QUuid& id) { return ids.contains(id); });
}

const CaptureEntry* LibraryModel::entry(std::size_t row) const {
  if (row >= rows().size()) return nullptr;
  return std::get_if<CaptureEntry>(&rows()[row]);
}

void LibraryModel::proposeRows(const std::vector<std::size_t>& rows) {
  std::set<QUuid> ids;
  for (std::size_t row : rows)
    if (auto e = entry(row)) ids.insert(e->id);
  if (ids.empty() && !rows.empty()) return;
  select(ids);
}

void LibraryModel::setSelecting(bool on) {
  if (on == isSelecting_) return;
  isSelecting_ = on;
  if (on) {
    select({});
  } else if (selection_.empty() && !sections().empty()) {
    select({sections().front().entries.front().id});
  }
  notify(hooks.headerChanged);
  notify(hooks.selectionChanged);
}

void LibraryModel::toggleSelectAll() {
  if (isAllSelected()) return select({});
  select(std::set<QUuid>(displayedIDs_.begin(), displayedIDs_.end()));
}

std::optional<LibraryEmptyState> LibraryModel::emptyState(const QString& areaShortcut) const {
  if (index_->isLoading())
    return LibraryEmptyState{QStringLiteral("clock"), L10n::localized(QStringLiteral("Loading…")), QString(), QString(),
                             LibraryEmptyState::Action::none, QStringLiteral("library.loading")};
  if (const auto& error = index_->loadError())
    return LibraryEmptyState{QStringLiteral("exclamationmark.triangle"), L10n::localized(QStringLiteral("History")),
                             error->message(), L10n::localized(QStringLiteral("Try Again")),
                             LibraryEmptyState::Action::retryLoadingHistory, QStringLiteral("library.empty")};
  if (allCount_ != 0) {
    if (!sections().empty()) return std::nullopt;
    const QString asked = query();
    return LibraryEmptyState{
        QStringLiteral("magnifyingglass"), L10n::localized(QStringLiteral("No matching captures")),
        asked.isEmpty()
            ? L10n::localized(QStringLiteral("Nothing matches these filters."))
            : L10n::localized(QStringLiteral("Nothing matches “%@”. Try another word or clear the filters."), {asked}),
        L10n::localized(QStringLiteral("Clear Search and Filters")), LibraryEmptyState::Action::clearFilters,
        QStringLiteral("library.empty")};
  }
  return LibraryEmptyState{
      QStringLiteral("viewfinder"), L10n::localized(QStringLiteral("No captures yet")),
      L10n::localized(QStringLiteral("Press %@ to take your first one. Captures are saved here automatically and can be "
                                     "searched by the text in them."),
                      {areaShortcut.isEmpty() ? QStringLiteral("Alt+Z") : areaShortcut}),
      L10n::localized(QStringLiteral("Capture Now")), LibraryEmptyState::Action::captureNow,
      QStringLiteral("library.empty")};
}

void LibraryModel::retryLoadingHistory() {
  index_->reload();
  restartReload();
}

}  // namespace pictavo
