#pragma once

#include "capture/store/capture_index.h"
#include "foundation/settings/app_settings.h"
#include "library/library_view_controller.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace pictavo {

// What the History page shows instead of its views, or nothing when it shows captures.
struct LibraryEmptyState {
  enum class Action { none, retryLoadingHistory, clearFilters, captureNow };
  QString symbol;
  QString title;
  QString message;
  QString buttonTitle;
  Action action = Action::none;
  QString identifier;  // "library.loading" or "library.empty"
};

// The History page's state without windows: the choices, the narrowed and grouped history, the reload cache,
// the search generation and the selection as ids. The page owns it and draws what it holds. Main thread.
class LibraryModel {
 public:
  using LVC = LibraryViewController;
  using Entries = std::vector<CaptureEntry>;
  using PinnedIDs = std::function<std::set<QUuid>()>;
  using Clock = std::function<QDateTime()>;

  // What the page does when the model asks; each may be left empty.
  struct Hooks {
    std::function<void()> reloadViews;         // the views' data changed
    std::function<void()> headerChanged;       // a choice, the count or selecting mode changed
    std::function<void()> selectionChanged;    // the inspector or batch bar should follow
    std::function<void()> emptyStateChanged;   // the same captures show, but the message instead of them may not
  };

  LibraryModel(std::shared_ptr<CaptureIndex> index, AppSettings& settings, PinnedIDs pinnedIDs,
               Clock clock = [] { return QDateTime::currentDateTime(); });

  Hooks hooks;

  LVC::Filter filter() const { return filter_; }
  LVC::Range range() const { return range_; }
  LVC::Sort sort() const { return sort_; }
  LVC::ViewMode viewMode() const { return viewMode_; }
  void setFilter(LVC::Filter filter);
  void setRange(LVC::Range range);
  // Returns whether the page reloaded; the current sort again only re-applies the header indicator.
  bool setSort(LVC::Sort sort);
  void setViewMode(LVC::ViewMode mode);
  void clearFilters();

  // The search box: the text as typed; the reload trims it.
  const QString& searchText() const { return searchText_; }
  void searchTextChanged(const QString& text);
  void search(const QString& query);

  void restartReload();
  // Drops a running search and every answer still to come.
  void stopSearching();
  void reload(std::optional<CaptureIndex::Match> searchResults = std::nullopt);

  // The sections and rows point into the listing the model keeps until its next reload.
  const std::vector<LVC::Section>& sections() const { return shown_->sections; }
  const std::vector<LVC::ListRow>& rows() const { return shown_->rows; }
  // Each shown capture's place in the sections taken as one sequence.
  const QHash<QUuid, int>& positions() const { return shown_->positions; }
  const std::set<QUuid>& pinned() const { return pinned_; }
  int allCount() const { return allCount_; }
  int visibleCount() const { return static_cast<int>(shown_->order.size()); }
  std::uint64_t searchGeneration() const { return searchGeneration_; }
  int cacheBuilds() const { return cacheBuilds_; }
  // Counts the changes of what tiles and rows show besides their captures: the sort, language, day and zone.
  int formatGeneration() const { return formatGeneration_; }
  QString countText() const;

  // The selection, in display order.
  std::vector<QUuid> selectedIDs() const;
  std::vector<CaptureEntry> selectedEntries() const;
  void select(const std::set<QUuid>& ids);
  bool showsAny(const std::set<QUuid>& ids) const;
  const CaptureEntry* entry(std::size_t row) const;
  bool isSelectableRow(std::size_t row) const { return entry(row) != nullptr; }
  // The list's rule: header rows never join; a proposal of headers only keeps the selection.
  void proposeRows(const std::vector<std::size_t>& rows);
  bool isSelecting() const { return isSelecting_; }
  void setSelecting(bool on);
  // The batch bar's Select All / Deselect All: everything shown already selected clears, else all is selected.
  void toggleSelectAll();
  bool isAllSelected() const;

  // Nothing while captures show; `areaShortcut` is the area capture's key text, empty when unbound.
  std::optional<LibraryEmptyState> emptyState(const QString& areaShortcut) const;
  void retryLoadingHistory();

 private:
  void reloadKeepingSelection(const std::set<QUuid>& remembered);
  void notify(const std::function<void()>& hook) const {
    if (hook) hook();
  }
  QString query() const { return searchText_.trimmed(); }

  std::shared_ptr<CaptureIndex> index_;
  AppSettings& settings_;
  PinnedIDs pinnedIDs_;
  Clock clock_;

  LVC::Filter filter_;
  LVC::Range range_ = LVC::Range::anyTime;
  LVC::Sort sort_;
  LVC::ViewMode viewMode_;
  QString searchText_;
  bool isSelecting_ = false;
  std::set<QUuid> selection_;

  // What the views draw: the sections, their list rows, the captures in display order and their places, all
  // pointing into `listed`. Nothing narrowing the history, it is the base itself, shared, so that clearing the
  // search copies nothing.
  struct Shown {
    CaptureIndex::SnapshotPtr listed;
    std::vector<LVC::Section> sections;
    std::vector<LVC::ListRow> rows;
    std::vector<const CaptureEntry*> order;
    QHash<QUuid, int> positions;
  };
  static std::shared_ptr<const Shown> shown(CaptureIndex::SnapshotPtr listed, std::vector<LVC::Section> sections);

  int allCount_ = 0;
  std::shared_ptr<const Shown> shown_ = shown(nullptr, {});
  std::set<QUuid> pinned_;

  std::shared_ptr<const Shown> base_ = shown_;
  std::optional<std::uint64_t> baseVersion_;
  std::optional<LVC::Sort> baseSort_;
  std::optional<QString> baseLanguage_;
  std::optional<QDate> baseDay_;
  std::optional<QByteArray> baseTimeZone_;
  int cacheBuilds_ = 0;
  int formatGeneration_ = 0;

  std::shared_ptr<CaptureIndex::Operation> searchOperation_;
  std::uint64_t searchGeneration_ = 0;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace pictavo
