#include "library/library_view_controller.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace pictavo {
namespace {

using LVC = LibraryViewController;

CaptureEntry entry(const QString& title, int minutesAgo = 0) {
  CaptureEntry e;
  e.id = QUuid::createUuid();
  e.title = title;
  e.createdAt = QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC).addSecs(-60 * minutesAgo);
  return e;
}

CaptureEntry recording(const QString& title, std::optional<double> duration) {
  auto e = entry(title);
  e.kind = CaptureKind::recording;
  e.duration = duration;
  return e;
}

CaptureEntry sized(const QString& title, std::optional<std::int64_t> bytes) {
  auto e = entry(title);
  e.byteCount = bytes;
  return e;
}

QStringList titles(const std::vector<const CaptureEntry*>& entries) {
  QStringList result;
  for (const CaptureEntry* e : entries) result << e->title;
  return result;
}

struct SortCase {
  const char* name;
  std::vector<CaptureEntry> entries;
  LVC::Sort sort;
  QStringList expected;
};

TEST(LibrarySortingTest, EachSortOrdersAsTheMenuSays) {
  const std::vector<SortCase> cases{
      {"numeric runs", {entry("Shot 10"), entry("Shot 2"), entry("Shot 1")}, LVC::Sort::name, {"Shot 1", "Shot 2", "Shot 10"}},
      {"case folded", {entry("Banana"), entry("apple"), entry("cherry")}, LVC::Sort::name, {"apple", "Banana", "cherry"}},
      {"equal names keep order", {entry("b", 1), entry("a"), entry("b", 2)}, LVC::Sort::name, {"a", "b", "b"}},
      {"missing size is zero", {sized("none", std::nullopt), sized("big", 900), sized("zero", 0), sized("small", 10)},
       LVC::Sort::size, {"big", "small", "none", "zero"}},
      {"recordings first, images keep order",
       {entry("img1"), recording("r0", std::nullopt), entry("img2"), recording("r5", 5), recording("r9", 9),
        recording("rz", 0)},
       LVC::Sort::duration, {"r9", "r5", "r0", "rz", "img1", "img2"}},
      {"no recordings unchanged", {entry("c"), entry("a"), entry("b")}, LVC::Sort::duration, {"c", "a", "b"}},
      {"oldest reverses", {entry("n"), entry("m"), entry("o")}, LVC::Sort::oldest, {"o", "m", "n"}},
      {"newest unchanged", {entry("n"), entry("m"), entry("o")}, LVC::Sort::newest, {"n", "m", "o"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(titles(LVC::sortEntries(c.entries, c.sort)), c.expected) << c.name;
  }
}

TEST(LibrarySortingTest, EqualNamesKeepTheirIncomingEntries) {
  const std::vector<CaptureEntry> entries{entry("same", 1), entry("same", 2), entry("Same", 3)};
  const auto sorted = LVC::sortEntries(entries, LVC::Sort::name);
  for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(sorted[i], &entries[i]);
}

TEST(LibrarySortingTest, ListHeadersMapToSortsAndBack) {
  struct Case {
    LVC::SortDescriptor descriptor;
    std::optional<LVC::Sort> sort;
  };
  const std::vector<Case> cases{
      {{"name", false}, LVC::Sort::name}, {{"file", true}, LVC::Sort::size},  {{"time", true}, LVC::Sort::oldest},
      {{"time", false}, LVC::Sort::newest}, {{"type", false}, std::nullopt}, {{"", true}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(LVC::sortForDescriptor(c.descriptor), c.sort) << c.descriptor.key.toStdString();
  EXPECT_EQ(LVC::sortDescriptor(LVC::Sort::size), (LVC::SortDescriptor{"file", false}));
  EXPECT_EQ(LVC::sortDescriptor(LVC::Sort::name), (LVC::SortDescriptor{"name", true}));
  EXPECT_EQ(LVC::sortDescriptor(LVC::Sort::duration), std::nullopt);
}

TEST(LibrarySortingTest, UntitledSectionsGiveEntryRowsOnly) {
  const std::vector<CaptureEntry> entries{entry("a"), entry("b"), entry("c")};
  const std::vector<LVC::Section> sections{{"", {&entries[0], &entries[1]}}};
  const auto rows = LVC::listRows(sections);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(std::get<const CaptureEntry*>(rows[1]), &entries[1]);
  const std::vector<LVC::Section> titled{{"Today", {&entries[0]}}, {"Yesterday", {&entries[1], &entries[2]}}};
  const auto withHeaders = LVC::listRows(titled);
  ASSERT_EQ(withHeaders.size(), 5u);
  EXPECT_EQ(std::get<LVC::Header>(withHeaders[2]).title, QStringLiteral("Yesterday"));
  EXPECT_EQ(std::get<const CaptureEntry*>(withHeaders[4]), &entries[2]);
  EXPECT_EQ(LVC::positions(titled).value(entries[2].id), 2);
  EXPECT_TRUE(LVC::listRows({}).empty());
  EXPECT_TRUE(LVC::daySections({}).empty());
}

}  // namespace
}  // namespace pictavo
