#pragma once

#include "capture/store/capture_entry.h"
#include "foundation/raw_value.h"
#include "platform/defaults/user_defaults.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

class QLineEdit;
class QWidget;

namespace pictavo {

class AppSettings;
class CaptureIndex;
class Chip;
class CaptureStore;
class LibraryPage;

// The History page: its choices, the pure steps that narrow, order and group the history for it, and the
// page itself, built on first use as a widget the main window hosts.
class LibraryViewController {
 public:
  // What the page uses of the main window.
  struct Main {
    CaptureStore& store;
    std::shared_ptr<CaptureIndex> index;
    AppSettings& settings;
    std::function<QWidget*()> window;        // the page's window, the parent of panels and printing
    std::function<std::set<QUuid>()> pinned;  // captures pinned on screen now; empty: none
  };

  explicit LibraryViewController(Main main);
  ~LibraryViewController();
  LibraryViewController(const LibraryViewController&) = delete;
  LibraryViewController& operator=(const LibraryViewController&) = delete;

  // The page's root view, made on first use; the caller may reparent it.
  QWidget* view();
  LibraryPage* page();
  bool isViewLoaded() const { return !page_.isNull(); }
  // The main window's page protocol: bring the page up to date; stop observing.
  void refreshPage();
  void stopObserving();
  // Runs a search on this page (the home page's entry); the caller then focuses `searchField()`.
  void search(const QString& query);
  QLineEdit* searchField();

  enum class Filter { all, area, window, scrolling, recordings, annotated, text, qr, pinned };
  enum class Range { anyTime, today, week, month };
  enum class Sort { newest, oldest, name, size, duration };
  enum class ViewMode { grid, list };
  enum class ListColumn { name, type, size, file, time };

  struct DefaultsKey {
    static inline const QString filter = QStringLiteral("Orbeni.Library.Filter");
    static inline const QString sort = QStringLiteral("Orbeni.Library.Sort");
    static inline const QString viewMode = QStringLiteral("Orbeni.Library.ViewMode");
  };

  // Sections and rows point into the listing they were made from, which their owner keeps alive: at a
  // hundred thousand captures, copies of the entries cost more than a keystroke's frame.
  struct Section {
    QString title;
    std::vector<const CaptureEntry*> entries;
  };
  struct Header {
    QString title;
    friend bool operator==(const Header&, const Header&) = default;
  };
  using ListRow = std::variant<Header, const CaptureEntry*>;

  struct SortDescriptor {
    QString key;
    bool ascending = false;
    friend bool operator==(const SortDescriptor&, const SortDescriptor&) = default;
  };

  static QString title(Filter filter);
  static QString title(Range range);
  static QString title(Sort sort);
  static QString title(ListColumn column);

  // The stored choices; anything but an exact raw value reads as the default.
  static Filter storedFilter(const UserDefaults& defaults);
  static Sort storedSort(const UserDefaults& defaults);
  static ViewMode storedViewMode(const UserDefaults& defaults);

  static bool admits(const CaptureEntry& entry, Filter filter, Range range, const std::set<QUuid>& pinned,
                     const QDateTime& now);
  // The entries in the sort's order, as pointers into `entries`.
  static std::vector<const CaptureEntry*> sortEntries(const std::vector<CaptureEntry>& entries, Sort sort);
  static std::vector<Section> daySections(const std::vector<const CaptureEntry*>& entries);
  static std::vector<ListRow> listRows(const std::vector<Section>& sections);
  // Each capture's place in the sections taken as one sequence.
  static QHash<QUuid, int> positions(const std::vector<Section>& sections);
  static std::optional<QString> typeLabel(const CaptureEntry& entry);
  // The chip on a capture's thumbnail among the home page's recent captures: a recording's duration ("GIF · 01:15"
  // for a GIF), "Long" for a scrolling capture, "QR Code" once a code was read; none otherwise.
  static std::unique_ptr<Chip> badge(const CaptureEntry& entry);

  // The list's header indicator for a sort, and the sort a clicked header asks for (none: restore the indicator).
  static std::optional<SortDescriptor> sortDescriptor(Sort sort);
  static std::optional<Sort> sortForDescriptor(const SortDescriptor& descriptor);

 private:
  std::unique_ptr<Main> main_;
  QPointer<LibraryPage> page_;
};

template <>
struct RawValues<LibraryViewController::Filter> {
  using F = LibraryViewController::Filter;
  static constexpr auto entries = rawValueTable<F, std::string_view>({
      {F::all, "all"},
      {F::area, "area"},
      {F::window, "window"},
      {F::scrolling, "scrolling"},
      {F::recordings, "recordings"},
      {F::annotated, "annotated"},
      {F::text, "text"},
      {F::qr, "qr"},
      {F::pinned, "pinned"},
  });
};

template <>
struct RawValues<LibraryViewController::Range> {
  static constexpr auto entries = positionalRawValues<LibraryViewController::Range, 4>();
};

template <>
struct RawValues<LibraryViewController::Sort> {
  using S = LibraryViewController::Sort;
  static constexpr auto entries = rawValueTable<S, std::string_view>({
      {S::newest, "newest"},
      {S::oldest, "oldest"},
      {S::name, "name"},
      {S::size, "size"},
      {S::duration, "duration"},
  });
};

template <>
struct RawValues<LibraryViewController::ViewMode> {
  using V = LibraryViewController::ViewMode;
  static constexpr auto entries = rawValueTable<V, std::string_view>({{V::grid, "grid"}, {V::list, "list"}});
};

template <>
struct RawValues<LibraryViewController::ListColumn> {
  using C = LibraryViewController::ListColumn;
  static constexpr auto entries = rawValueTable<C, std::string_view>({
      {C::name, "name"},
      {C::type, "type"},
      {C::size, "size"},
      {C::file, "file"},
      {C::time, "time"},
  });
};

}  // namespace pictavo
