#include "library/library_view_controller.h"

#include "foundation/format/format.h"
#include "foundation/l10n/l10n.h"
#include "foundation/widgets/status/status_views.h"
#include "library/library_page.h"

#include <QCollator>
#include <QLineEdit>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <array>

namespace pictavo {
namespace {

constexpr qint64 weekSeconds = 604800;
constexpr qint64 monthSeconds = 2592000;

std::optional<QString> storedString(const UserDefaults& defaults, const QString& key) {
  const auto value = defaults.value(key);
  if (!value) return std::nullopt;
  if (const auto* text = std::get_if<QString>(&*value)) return *text;
  return std::nullopt;
}

bool admitsRange(const CaptureEntry& entry, LibraryViewController::Range range, const QDateTime& now) {
  using Range = LibraryViewController::Range;
  switch (range) {
    case Range::anyTime: return true;
    case Range::today: return entry.createdAt.toLocalTime().date() == now.toLocalTime().date();
    case Range::week: return entry.createdAt >= now.addSecs(-weekSeconds);
    case Range::month: return entry.createdAt >= now.addSecs(-monthSeconds);
  }
  return true;
}

bool admitsFilter(const CaptureEntry& entry, LibraryViewController::Filter filter, const std::set<QUuid>& pinned) {
  using Filter = LibraryViewController::Filter;
  switch (filter) {
    case Filter::all: return true;
    case Filter::area: return !entry.kind || entry.kind == CaptureKind::area;
    case Filter::window: return entry.kind == CaptureKind::window;
    case Filter::scrolling: return entry.kind == CaptureKind::scrolling;
    case Filter::recordings: return entry.isRecording();
    case Filter::annotated: return entry.hasAnnotations();
    case Filter::text: return entry.hasText();
    case Filter::qr: return entry.qrCount && *entry.qrCount > 0;
    case Filter::pinned: return pinned.contains(entry.id);
  }
  return false;
}

}  // namespace

QString LibraryViewController::title(Filter filter) {
  static const std::array<const char*, 9> titles{"All",       "Areas",     "Windows",  "Scrolling", "Recordings",
                                                 "Annotated", "Has Text", "QR Codes", "Pinned"};
  return L10n::localized(QString::fromLatin1(titles[static_cast<std::size_t>(filter)]));
}

QString LibraryViewController::title(Range range) {
  static const std::array<const char*, 4> titles{"Any Time", "Today", "Last 7 Days", "Last 30 Days"};
  return L10n::localized(QString::fromLatin1(titles[static_cast<std::size_t>(range)]));
}

QString LibraryViewController::title(Sort sort) {
  static const std::array<const char*, 5> titles{"Newest First", "Oldest First", "By Name", "Largest First",
                                                 "Longest First"};
  return L10n::localized(QString::fromLatin1(titles[static_cast<std::size_t>(sort)]));
}

QString LibraryViewController::title(ListColumn column) {
  static const std::array<const char*, 5> titles{"Name", "Type", "Size", "File", "Time"};
  return L10n::localized(QString::fromLatin1(titles[static_cast<std::size_t>(column)]));
}

LibraryViewController::Filter LibraryViewController::storedFilter(const UserDefaults& defaults) {
  return enumFromRaw<Filter>(storedString(defaults, DefaultsKey::filter).value_or(QString())).value_or(Filter::all);
}

LibraryViewController::Sort LibraryViewController::storedSort(const UserDefaults& defaults) {
  return enumFromRaw<Sort>(storedString(defaults, DefaultsKey::sort).value_or(QString())).value_or(Sort::newest);
}

LibraryViewController::ViewMode LibraryViewController::storedViewMode(const UserDefaults& defaults) {
  return storedString(defaults, DefaultsKey::viewMode) == QStringLiteral("list") ? ViewMode::list : ViewMode::grid;
}

bool LibraryViewController::admits(const CaptureEntry& entry, Filter filter, Range range, const std::set<QUuid>& pinned,
                                   const QDateTime& now) {
  return admitsRange(entry, range, now) && admitsFilter(entry, filter, pinned);
}

std::vector<const CaptureEntry*> LibraryViewController::sortEntries(const std::vector<CaptureEntry>& entries, Sort sort) {
  std::vector<const CaptureEntry*> sorted;
  sorted.reserve(entries.size());
  for (const auto& entry : entries) sorted.push_back(&entry);
  switch (sort) {
    case Sort::newest: break;
    case Sort::oldest: std::ranges::reverse(sorted); break;
    case Sort::name: {
      QCollator collator{QLocale(L10n::appLanguage())};
      collator.setNumericMode(true);
      collator.setCaseSensitivity(Qt::CaseInsensitive);
      std::ranges::stable_sort(sorted, [&](const CaptureEntry* a, const CaptureEntry* b) {
        return collator.compare(a->title, b->title) < 0;
      });
      break;
    }
    case Sort::size:
      std::ranges::stable_sort(sorted, std::greater<>(), [](const CaptureEntry* e) { return e->byteCount.value_or(0); });
      break;
    case Sort::duration:
      // A stable sort on the key keeps equal keys in their incoming position.
      std::ranges::stable_sort(sorted, std::greater<>(), [](const CaptureEntry* e) {
        return e->isRecording() ? e->duration.value_or(0.0) : -1.0;
      });
      break;
  }
  return sorted;
}

std::vector<LibraryViewController::Section> LibraryViewController::daySections(
    const std::vector<const CaptureEntry*>& entries) {
  std::vector<Section> sections;
  std::optional<QDate> currentDay;
  // The current day's bounds as moments: a conversion to local time costs about a microsecond, and a large
  // history would pay it once per capture instead of once per day.
  qint64 dayStart = 0, dayEnd = 0;
  for (const CaptureEntry* entry : entries) {
    const qint64 moment = entry->createdAt.toMSecsSinceEpoch();
    if (!currentDay || moment < dayStart || moment >= dayEnd) {
      const QDate day = entry->createdAt.toLocalTime().date();
      dayStart = day.startOfDay().toMSecsSinceEpoch();
      dayEnd = day.addDays(1).startOfDay().toMSecsSinceEpoch();
      if (!currentDay || *currentDay != day) {
        sections.push_back({Format::day(entry->createdAt), {}});
        currentDay = day;
      }
    }
    sections.back().entries.push_back(entry);
  }
  return sections;
}

std::vector<LibraryViewController::ListRow> LibraryViewController::listRows(const std::vector<Section>& sections) {
  std::vector<ListRow> rows;
  std::size_t count = sections.size();
  for (const auto& section : sections) count += section.entries.size();
  rows.reserve(count);
  for (const auto& section : sections) {
    if (!section.title.isEmpty()) rows.emplace_back(Header{section.title});
    for (const CaptureEntry* entry : section.entries) rows.emplace_back(entry);
  }
  return rows;
}

QHash<QUuid, int> LibraryViewController::positions(const std::vector<Section>& sections) {
  QHash<QUuid, int> places;
  std::size_t count = 0;
  for (const auto& section : sections) count += section.entries.size();
  places.reserve(qsizetype(count));
  int place = 0;
  for (const auto& section : sections)
    for (const CaptureEntry* entry : section.entries) places.insert(entry->id, place++);
  return places;
}

std::optional<QString> LibraryViewController::typeLabel(const CaptureEntry& entry) {
  if (entry.isRecording()) return entry.mediaTypeLabel();
  if (entry.kind == CaptureKind::scrolling) return L10n::localized(QStringLiteral("Long"));
  if (entry.qrCount && *entry.qrCount >= 1) return L10n::localized(QStringLiteral("QR Code"));
  if (entry.hasAnnotations()) return L10n::localized(QStringLiteral("Annotated"));
  if (entry.hasText()) return L10n::localized(QStringLiteral("Text"));
  return std::nullopt;
}

std::unique_ptr<Chip> LibraryViewController::badge(const CaptureEntry& entry) {
  if (entry.isRecording()) {
    const QString duration = Format::duration(entry.duration.value_or(0));
    return std::make_unique<Chip>(entry.isGIF() ? QStringLiteral("GIF · ") + duration : duration, Chip::Kind::hud);
  }
  if (entry.kind == CaptureKind::scrolling)
    return std::make_unique<Chip>(L10n::localized(QStringLiteral("Long")), Chip::Kind::hud);
  if (entry.qrCount && *entry.qrCount >= 1)
    return std::make_unique<Chip>(L10n::localized(QStringLiteral("QR Code")), Chip::Kind::info);
  return nullptr;
}

std::optional<LibraryViewController::SortDescriptor> LibraryViewController::sortDescriptor(Sort sort) {
  switch (sort) {
    case Sort::newest: return SortDescriptor{QStringLiteral("time"), false};
    case Sort::oldest: return SortDescriptor{QStringLiteral("time"), true};
    case Sort::name: return SortDescriptor{QStringLiteral("name"), true};
    case Sort::size: return SortDescriptor{QStringLiteral("file"), false};
    case Sort::duration: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<LibraryViewController::Sort> LibraryViewController::sortForDescriptor(const SortDescriptor& descriptor) {
  if (descriptor.key == QLatin1String("name")) return Sort::name;
  if (descriptor.key == QLatin1String("file")) return Sort::size;
  if (descriptor.key == QLatin1String("time")) return descriptor.ascending ? Sort::oldest : Sort::newest;
  return std::nullopt;
}

LibraryViewController::LibraryViewController(Main main) : main_(std::make_unique<Main>(std::move(main))) {}

LibraryViewController::~LibraryViewController() {
  // A page nobody hosts goes with its controller; a hosted one goes with its host.
  if (page_) {
    page_->teardown();
    if (!page_->parentWidget()) delete page_.data();
  }
}

LibraryPage* LibraryViewController::page() {
  if (!page_) page_ = new LibraryPage(*main_);
  return page_;
}

QWidget* LibraryViewController::view() { return page(); }

void LibraryViewController::refreshPage() { page()->restartReload(); }

void LibraryViewController::stopObserving() {
  if (page_) page_->teardown();
}

void LibraryViewController::search(const QString& query) { page()->search(query); }

QLineEdit* LibraryViewController::searchField() { return page()->searchField(); }

}  // namespace pictavo
