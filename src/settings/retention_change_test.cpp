#include "settings/retention_change.h"

#include "capture/store/capture_index.h"
#include "capture/store/capture_store.h"
#include "foundation/presentation/capture_ui.h"
#include "foundation/settings/app_settings.h"
#include "foundation/settings/settings_test_support.h"
#include "foundation/widgets/feedback/capture_ui_presenter.h"
#include "platform/defaults/user_defaults.h"
#include "platform/notifications/notification_center.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <filesystem>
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
    // Answered from the main loop after the question was put, as the application's dialog is.
    change.confirm = [this](int count, int, std::function<void(bool)> answered) {
      asked_ = count;
      QTimer::singleShot(0, [answer = answer, answered = std::move(answered)] { answered(answer); });
    };
    change.remove = [this](int days, const QDateTime& cutoff) { removed = {days, cutoff}; };
    return change;
  }

  std::optional<bool> choose(std::vector<int> ages, int days, AppSettings& settings = AppSettings::shared()) {
    std::optional<bool> kept;
    const auto index = indexOf(std::move(ages));
    change().choose(settings, store, *index, days, [&](bool result) { kept = result; });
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

// A choice the settings file cannot take removes nothing: the captures would go under a rule that is not kept.
TEST_F(RetentionChangeTest, AChoiceThatCannotBeStoredRemovesNothing) {
  QTemporaryDir own;
  UserDefaults defaults(std::filesystem::path(own.path().toStdString()) / "settings.json");
  NotificationCenter center;
  AppSettings settings(defaults, center);
  int presented = 0;
  CaptureUI::setPresenter({.showNotice = [&](const CaptureNotice&) { ++presented; }});
  ASSERT_TRUE(testsupport::lockFolder(own.path(), true));
  const auto restore = qScopeGuard([&] {
    testsupport::lockFolder(own.path(), false);
    CaptureUI::setPresenter({});
  });
  for (const int days : {7, 30}) {
    removed.reset();
    EXPECT_EQ(choose({1, 8, 40}, days, settings), false) << days;
    EXPECT_FALSE(removed) << days;
  }
  EXPECT_EQ(settings.retentionDays(), 0);
  EXPECT_EQ(presented, 2);
}

// The application's question: its texts, put from the main loop with no loop of its own inside the listing's answer,
// and the choice made by a click on its button.
TEST_F(RetentionChangeTest, TheQuestionIsPutFromTheMainLoopAndAnsweredByItsButtons) {
  CaptureUI::setPresenter(widgetPresenter());
  const auto restore = qScopeGuard([] {
    CaptureUI::setPresenter({});
    AppSettings::shared().setRetentionDays(0);
  });
  struct Case {
    const char* button;
    int storedAfter;
    bool removes;
  };
  for (const Case c : {Case{"Delete", 30, true}, Case{"Cancel", 0, false}}) {
    AppSettings::shared().setRetentionDays(0);
    removed.reset();
    RetentionChange real = change();
    real.confirm = nullptr;  // the application's own question
    const auto index = indexOf({1, 31, 45, 400});
    std::optional<bool> kept;
    const int outerLevel = QThread::currentThread()->loopLevel();
    // Looked for from a timer: inside a nested loop of the question it would still fire, and see that loop.
    QMessageBox* shown = nullptr;
    int levelWhileShown = -1;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      if (shown) return;
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) shown = box;
      if (!shown) return;
      levelWhileShown = QThread::currentThread()->loopLevel();
      EXPECT_EQ(shown->text(), QString("Delete 3 older captures now?")) << c.button;
      EXPECT_EQ(shown->informativeText(),
                QString("Captures older than 30 days will be deleted now and from then on. Exported files aren't "
                        "affected."))
          << c.button;
      EXPECT_TRUE(shown->isModal()) << c.button;
      for (QAbstractButton* button : shown->buttons())
        if (button->text() == QString(c.button)) button->click();
    });
    look.start(5);
    real.choose(AppSettings::shared(), store, *index, 30, [&](bool result) { kept = result; });
    ASSERT_TRUE(processEventsUntil([&] { return kept.has_value(); })) << c.button;
    ASSERT_NE(shown, nullptr) << c.button;
    EXPECT_EQ(levelWhileShown, outerLevel) << c.button;
    EXPECT_EQ(*kept, c.removes) << c.button;
    EXPECT_EQ(AppSettings::shared().retentionDays(), c.storedAfter) << c.button;
    EXPECT_EQ(removed.has_value(), c.removes) << c.button;
    if (removed) {
      EXPECT_EQ(removed->second, asked) << c.button;
    }
  }
}

}  // namespace
}  // namespace pictavo
