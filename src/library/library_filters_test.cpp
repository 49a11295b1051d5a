#include "library/library_view_controller.h"

#include "foundation/widgets/status/status_views.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>

namespace pictavo {
namespace {

using LVC = LibraryViewController;

CaptureEntry make(std::optional<CaptureKind> kind, const QDateTime& createdAt = QDateTime::currentDateTimeUtc()) {
  CaptureEntry e;
  e.id = QUuid::createUuid();
  e.kind = kind;
  e.createdAt = createdAt;
  return e;
}

std::vector<CaptureEntry> filterEntries(const std::vector<CaptureEntry>& entries, LVC::Filter filter, LVC::Range range,
                                        const std::set<QUuid>& pinned, const QDateTime& now) {
  std::vector<CaptureEntry> admitted;
  for (const auto& e : entries)
    if (LVC::admits(e, filter, range, pinned, now)) admitted.push_back(e);
  return admitted;
}

TEST(LibraryFiltersTest, EachFilterAdmitsItsCaptures) {
  auto area = make(CaptureKind::area);
  auto noKind = make(std::nullopt);
  auto window = make(CaptureKind::window);
  auto scrolling = make(CaptureKind::scrolling);
  auto full = make(CaptureKind::fullscreen);
  auto imported = make(CaptureKind::imported);
  imported.recognizedText = QStringLiteral(" hello ");
  auto video = make(CaptureKind::recording);
  auto blankText = make(CaptureKind::area);
  blankText.recognizedText = QStringLiteral(" \n\t ");
  auto qrZero = make(CaptureKind::window);
  qrZero.qrCount = 0;
  auto qr = make(CaptureKind::fullscreen);
  qr.qrCount = 2;
  qr.annotationCount = 3;
  const std::vector<CaptureEntry> all{area, noKind, window, scrolling, full, imported, video, blankText, qrZero, qr};
  const auto ids = [](const std::vector<CaptureEntry>& entries) {
    std::vector<QUuid> result;
    for (const auto& e : entries) result.push_back(e.id);
    return result;
  };
  struct Case {
    LVC::Filter filter;
    std::vector<CaptureEntry> expected;
  };
  const std::vector<Case> cases{
      {LVC::Filter::all, all},
      {LVC::Filter::area, {area, noKind, blankText}},
      {LVC::Filter::window, {window, qrZero}},
      {LVC::Filter::scrolling, {scrolling}},
      {LVC::Filter::recordings, {video}},
      {LVC::Filter::annotated, {qr}},
      {LVC::Filter::text, {imported}},
      {LVC::Filter::qr, {qr}},
      {LVC::Filter::pinned, {full, video}},
  };
  const std::set<QUuid> pinned{full.id, video.id};
  const QDateTime now = QDateTime::currentDateTimeUtc().addSecs(5);
  for (const auto& c : cases) {
    EXPECT_EQ(ids(filterEntries(all, c.filter, LVC::Range::anyTime, pinned, now)), ids(c.expected))
        << rawValue(c.filter).toStdString();
  }
  EXPECT_TRUE(filterEntries(all, LVC::Filter::pinned, LVC::Range::anyTime, {}, now).empty());
}

TEST(LibraryFiltersTest, RangesCountExactSecondsAndTheLocalCalendarDay) {
  setenv("TZ", "America/New_York", 1);
  tzset();
  const QDateTime now(QDate(2026, 3, 20), QTime(10, 0), Qt::LocalTime);
  struct Case {
    LVC::Range range;
    QDateTime createdAt;
    bool admitted;
  };
  const std::vector<Case> cases{
      {LVC::Range::week, now.addSecs(-604800), true},
      {LVC::Range::week, now.addSecs(-604801), false},
      {LVC::Range::month, now.addSecs(-2592000), true},
      {LVC::Range::month, now.addSecs(-2592001), false},
      {LVC::Range::today, QDateTime(QDate(2026, 3, 19), QTime(23, 59), Qt::LocalTime), false},
      {LVC::Range::today, QDateTime(QDate(2026, 3, 20), QTime(0, 0), Qt::LocalTime), true},
      // 01:00 UTC on the 20th is still the 19th in New York.
      {LVC::Range::today, QDateTime(QDate(2026, 3, 20), QTime(1, 0), Qt::UTC), false},
      {LVC::Range::anyTime, now.addYears(-10), true},
  };
  for (const auto& c : cases) {
    const auto result = filterEntries({make(CaptureKind::area, c.createdAt)}, LVC::Filter::all, c.range, {}, now);
    EXPECT_EQ(result.size(), c.admitted ? 1u : 0u) << c.createdAt.toString(Qt::ISODate).toStdString();
  }
  const std::vector<CaptureEntry> mixed{make(CaptureKind::recording, now.addSecs(-60)), make(CaptureKind::area, now),
                                        make(CaptureKind::recording, now.addDays(-1))};
  const auto todaysRecordings = filterEntries(mixed, LVC::Filter::recordings, LVC::Range::today, {}, now);
  ASSERT_EQ(todaysRecordings.size(), 1u);
  EXPECT_EQ(todaysRecordings[0].id, mixed[0].id);
}

TEST(LibraryFiltersTest, TypeLabelTakesTheFirstRuleThatHolds) {
  auto gif = make(CaptureKind::recording);
  gif.mediaFile = QStringLiteral("recording.gif");
  gif.qrCount = 4;
  auto movie = make(CaptureKind::recording);
  auto longQR = make(CaptureKind::scrolling);
  longQR.qrCount = 1;
  auto annotatedQR = make(CaptureKind::area);
  annotatedQR.annotationCount = 1;
  annotatedQR.qrCount = 1;
  auto annotated = make(CaptureKind::area);
  annotated.annotationCount = 2;
  annotated.recognizedText = QStringLiteral("x");
  auto text = make(std::nullopt);
  text.recognizedText = QStringLiteral("x");
  auto blank = make(CaptureKind::window);
  blank.recognizedText = QStringLiteral("  \n");
  blank.annotationCount = 0;
  const std::vector<std::pair<CaptureEntry, std::optional<QString>>> cases{
      {gif, "GIF"}, {movie, "MP4"}, {longQR, "Long"}, {annotatedQR, "QR Code"}, {annotated, "Annotated"},
      {text, "Text"}, {blank, std::nullopt},
  };
  for (const auto& [e, label] : cases) EXPECT_EQ(LVC::typeLabel(e), label);
}

TEST(LibraryFiltersTest, TheHomeChipIsARecordingsDurationALongCaptureOrAReadCode) {
  auto recording = make(CaptureKind::recording);
  recording.duration = 42.6;
  recording.qrCount = 2;
  auto gif = make(CaptureKind::recording);
  gif.mediaFile = QStringLiteral("recording.gif");
  gif.duration = 75;
  auto undated = make(CaptureKind::recording);
  auto scrolling = make(CaptureKind::scrolling);
  scrolling.qrCount = 1;
  auto code = make(CaptureKind::area);
  code.qrCount = 1;
  auto unread = make(CaptureKind::area);
  unread.qrCount = 0;
  unread.annotationCount = 3;
  unread.recognizedText = QStringLiteral("text");
  const struct {
    CaptureEntry entry;
    std::optional<std::pair<QString, Chip::Kind>> chip;
  } rows[] = {
      {recording, {{"00:42", Chip::Kind::hud}}}, {gif, {{"GIF · 01:15", Chip::Kind::hud}}},
      {undated, {{"00:00", Chip::Kind::hud}}},   {scrolling, {{"Long", Chip::Kind::hud}}},
      {code, {{"QR Code", Chip::Kind::info}}},   {unread, std::nullopt},
  };
  for (const auto& row : rows) {
    const std::unique_ptr<Chip> chip = LVC::badge(row.entry);
    ASSERT_EQ(chip != nullptr, row.chip.has_value()) << (chip ? chip->text().toStdString() : "none");
    if (!chip) continue;
    EXPECT_EQ(chip->text(), row.chip->first);
    EXPECT_EQ(chip->kind(), row.chip->second) << chip->text().toStdString();
  }
}

TEST(LibraryFiltersTest, StoredChoicesMatchRawValuesExactly) {
  QTemporaryDir folder;
  UserDefaults defaults(folder.filePath(QStringLiteral("settings.json")).toStdString());
  EXPECT_EQ(LVC::storedFilter(defaults), LVC::Filter::all);
  EXPECT_EQ(LVC::storedSort(defaults), LVC::Sort::newest);
  EXPECT_EQ(LVC::storedViewMode(defaults), LVC::ViewMode::grid);
  struct Case {
    UserDefaults::Value filter, sort, viewMode;
    LVC::Filter expectedFilter;
    LVC::Sort expectedSort;
    LVC::ViewMode expectedMode;
  };
  const std::vector<Case> cases{
      {QStringLiteral("qr"), QStringLiteral("duration"), QStringLiteral("list"), LVC::Filter::qr, LVC::Sort::duration,
       LVC::ViewMode::list},
      {QStringLiteral("QR"), QStringLiteral("Name"), QStringLiteral("List"), LVC::Filter::all, LVC::Sort::newest,
       LVC::ViewMode::grid},
      {std::int64_t{3}, true, QStringList{QStringLiteral("list")}, LVC::Filter::all, LVC::Sort::newest,
       LVC::ViewMode::grid},
      {QStringLiteral("pinned"), QStringLiteral("size"), QStringLiteral("grid"), LVC::Filter::pinned, LVC::Sort::size,
       LVC::ViewMode::grid},
  };
  for (const auto& c : cases) {
    defaults.set(c.filter, LVC::DefaultsKey::filter);
    defaults.set(c.sort, LVC::DefaultsKey::sort);
    defaults.set(c.viewMode, LVC::DefaultsKey::viewMode);
    EXPECT_EQ(LVC::storedFilter(defaults), c.expectedFilter);
    EXPECT_EQ(LVC::storedSort(defaults), c.expectedSort);
    EXPECT_EQ(LVC::storedViewMode(defaults), c.expectedMode);
  }
}

}  // namespace
}  // namespace pictavo
