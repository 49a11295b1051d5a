#include "settings/retention_change.h"

#include "capture/store/capture_index.h"
#include "capture/store/capture_store.h"
#include "foundation/settings/app_settings.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>

namespace pictavo {
namespace {

const QDateTime asked = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

// A history whose captures were made `ages` days before the moment asked.
class RetentionChangeTest : public ::testing::Test {
 protected:
  std::shared_ptr<CaptureIndex> indexOf(std::vector<int> ages) {
    return CaptureIndex::create(store, [ages]() -> CaptureIndex::LoadResult {
      CaptureIndex::Entries entries;
      for (const int age : ages) {
        CaptureEntry entry;
        entry.id = QUuid::createUuid();
        entry.createdAt = asked.addDays(-age).addSecs(-60);
        entries.push_back(entry);
      }
      return entries;
    });
  }

  // The change with a clock that moves on after the first reading, as time does while the user reads.
  RetentionChange change() {
    RetentionChange change;
    auto readings = std::make_shared<int>(0);
    change.now = [readings] { return asked.addSecs(3600 * (*readings)++); };
    change.confirm = [this](int count, int) {
      asked_ = count;
      return answer;
    };
    change.remove = [this](int days, const QDateTime& cutoff) { removed = {days, cutoff}; };
    return change;
  }

  std::optional<bool> choose(std::vector<int> ages, int days) {
    std::optional<bool> kept;
    const auto index = indexOf(std::move(ages));
    change().choose(AppSettings::shared(), store, *index, days, [&](bool result) { kept = result; });
    processEventsUntil([&] { return kept.has_value(); });
    return kept;
  }

  CaptureStore store{AppPaths::configFolder() / "history"};
  bool answer = true;
  std::optional<int> asked_;
  std::optional<std::pair<int, QDateTime>> removed;
};

TEST_F(RetentionChangeTest, ItRemovesAgainstTheCutOffItCountedAgainst) {
  EXPECT_EQ(choose({1, 8, 40}, 7), true);
  EXPECT_EQ(asked_, 2);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->first, 7);
  EXPECT_EQ(removed->second, asked);
  EXPECT_EQ(AppSettings::shared().retentionDays(), 7);
}

TEST_F(RetentionChangeTest, EachChoiceAsksOnlyWhenSomethingWouldGo) {
  struct Case {
    const char* name;
    int stored;
    std::vector<int> ages;
    int days;
    bool answer;
    std::optional<int> question;
    int storedAfter;
    bool removes;
  };
  const Case cases[] = {
      {"nothing older", 0, {1, 2}, 7, true, std::nullopt, 7, true},
      {"keep until deleted never asks", 30, {400}, 0, true, std::nullopt, 0, true},
      {"declined", 0, {10}, 7, false, 1, 0, false},
      {"the same choice", 30, {400}, 30, true, std::nullopt, 30, false},
  };
  for (const Case& c : cases) {
    AppSettings::shared().setRetentionDays(c.stored);
    answer = c.answer;
    asked_.reset();
    removed.reset();
    choose(c.ages, c.days);
    EXPECT_EQ(asked_, c.question) << c.name;
    EXPECT_EQ(AppSettings::shared().retentionDays(), c.storedAfter) << c.name;
    EXPECT_EQ(removed.has_value(), c.removes) << c.name;
  }
}

}  // namespace
}  // namespace pictavo
