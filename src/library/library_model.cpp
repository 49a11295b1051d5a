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
  searchOperation_ = index_->match(asked, [this, alive, generation, version, asked](CaptureIndex::Match found) {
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

void LibraryModel::reload(std::optional<CaptureIndex::Match> searchResults) {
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
  const bool reused = base_->listed == listed && baseVersion_ == index_->version() && baseSort_ == sort_ &&
                      baseLanguage_ == language && baseDay_ == today && baseTimeZone_ == zone;
  if (!reused) {
    std::vector<const CaptureEntry*> sorted = LVC::sortEntries(entries, sort_);
    std::vector<LVC::Section> sections;
    if (sort_ == LVC::Sort::newest || sort_ == LVC::Sort::oldest) {
      sections = LVC::daySections(sorted);
    } else if (!sorted.empty()) {
      sections.push_back({QString(), std::move(sorted)});
    }
    base_ = shown(listed, std::move(sections));
    if (baseSort_ != sort_ || baseLanguage_ != language || baseDay_ != today || baseTimeZone_ != zone) ++formatGeneration_;
    baseVersion_ = index_->version();
    baseSort_ = sort_;
    baseLanguage_ = language;
    baseDay_ = today;
    baseTimeZone_ = zone;
    ++cacheBuilds_;
  }

  const QString asked = query();
  std::shared_ptr<const Shown> next = base_;
  const bool filtered = filter_ != LVC::Filter::all || range_ != LVC::Range::anyTime;
  if (!asked.isEmpty() || filtered) {
    // Marks by position in the listing, which the base's sections point into.
    std::vector<char> admitted(entries.size(), asked.isEmpty() ? 1 : 0);
    if (!asked.isEmpty()) {
      std::shared_ptr<const CaptureIndex::Positions> found;
      if (searchResults && searchResults->snapshot == listed) {
        found = searchResults->positions;
      } else {
        found = std::make_shared<const CaptureIndex::Positions>(
            CaptureIndex::matching(*listed, CaptureIndex::searchWords(asked, listed->locale)));
      }
      if (found) {
        for (std::uint32_t at : *found) admitted[at] = 1;
      } else {
        std::ranges::fill(admitted, 1);
      }
    }
    if (filtered)
      for (std::size_t at = 0; at < entries.size(); ++at)
        if (admitted[at] && !LVC::admits(entries[at], filter_, range_, pinned_, now)) admitted[at] = 0;
    std::vector<LVC::Section> sections;
    for (const auto& base : base_->sections) {
      LVC::Section narrowed{base.title, {}};
      for (const CaptureEntry* e : base.entries)
        if (admitted[std::size_t(e - entries.data())]) narrowed.entries.push_back(e);
      if (!narrowed.entries.empty()) sections.push_back(std::move(narrowed));
    }
    next = shown(listed, std::move(sections));
  }
  const bool sameShown = next == shown_;
  const auto sameIDs = [](const std::vector<const CaptureEntry*>& a, const std::vector<const CaptureEntry*>& b) {
    return std::ranges::equal(a, b, [](const CaptureEntry* x, const CaptureEntry* y) { return x->id == y->id; });
  };

  // Unchanged content keeps the views (scroll, hover, thumbnails) as they are; with nothing selected the
  // reload goes on so that the first capture gets selected.
  if (reused && oldPinned == pinned_ && (sameShown || sameIDs(next->order, shown_->order)) &&
      (isSelecting_ || !remembered.empty() || shown_->order.empty())) {
    notify(hooks.headerChanged);
    // "Nothing matches" names the query and the filters of this reload.
    notify(hooks.emptyStateChanged);
    return;
  }
  shown_ = std::move(next);
  notify(hooks.headerChanged);
  reloadKeepingSelection(remembered);
}

std::shared_ptr<const LibraryModel::Shown> LibraryModel::shown(CaptureIndex::SnapshotPtr listed,
                                                               std::vector<LVC::Section> sections) {
  auto made = std::make_shared<Shown>();
  made->listed = std::move(listed);
  made->rows = LVC::listRows(sections);
  made->positions = LVC::positions(sections);
  for (const auto& section : sections) made->order.insert(made->order.end(), section.entries.begin(), section.entries.end());
  made->sections = std::move(sections);
  return made;
}

QString LibraryModel::countText() const {
  return Format::captureCount(allCount_);
}

void LibraryModel::reloadKeepingSelection(const std::set<QUuid>& remembered) {
  notify(hooks.reloadViews);
  if (!isSelecting_ && !showsAny(remembered)) {
    select(shown_->order.empty() ? std::set<QUuid>{} : std::set<QUuid>{shown_->order.front()->id});
  } else {
    select(remembered);
  }
}

std::vector<CaptureEntry> LibraryModel::selectedEntries() const {
  std::vector<int> places;
  for (const QUuid& id : selection_)
    if (const auto found = shown_->positions.constFind(id); found != shown_->positions.cend()) places.push_back(*found);
  std::ranges::sort(places);
  std::vector<CaptureEntry> result;
  result.reserve(places.size());
  for (int place : places) result.push_back(*shown_->order[std::size_t(place)]);
  return result;
}

std::vector<QUuid> LibraryModel::selectedIDs() const {
  std::vector<QUuid> ids;
  for (const auto& e : selectedEntries()) ids.push_back(e.id);
  return ids;
}

bool LibraryModel::isAllSelected() const {
  const auto shown = std::ranges::count_if(selection_, [&](const QUuid& id) { return shown_->positions.contains(id); });
  return visibleCount() > 0 && std::size_t(shown) == shown_->order.size();
}

void LibraryModel::select(const std::set<QUuid>& ids) {
  selection_.clear();
  for (const QUuid& id : ids)
    if (shown_->positions.contains(id)) selection_.insert(id);
  notify(hooks.selectionChanged);
}

bool LibraryModel::showsAny(const std::set<QUuid>& ids) const {
  return std::ranges::any_of(ids, [&](const QUuid& id) { return shown_->positions.contains(id); });
}

const CaptureEntry* LibraryModel::entry(std::size_t row) const {
  if (row >= rows().size()) return nullptr;
  const auto* e = std::get_if<const CaptureEntry*>(&rows()[row]);
  return e ? *e : nullptr;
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
  } else if (selection_.empty() && !shown_->order.empty()) {
    select({shown_->order.front()->id});
  }
  notify(hooks.headerChanged);
  notify(hooks.selectionChanged);
}

void LibraryModel::toggleSelectAll() {
  if (isAllSelected()) return select({});
  std::set<QUuid> all;
  for (const CaptureEntry* e : shown_->order) all.insert(e->id);
  select(all);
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
