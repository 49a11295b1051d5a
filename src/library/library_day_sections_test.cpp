#include "library/library_view_controller.h"

#include "foundation/l10n/l10n.h"
#include "library/library_section_header.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace pictavo {
namespace {

using LVC = LibraryViewController;

CaptureEntry at(const QDateTime& when) {
  CaptureEntry e;
  e.id = QUuid::createUuid();
  e.createdAt = when;
  return e;
}

// Puts back the time zone and the language a test chooses.
class LibraryDaySectionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    zone_ = zone ? std::optional<std::string>(zone) : std::nullopt;
    language_ = L10n::languageOverride();
    L10n::resetForTesting();
  }
  void TearDown() override {
    if (zone_) setenv("TZ", zone_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
    L10n::setLanguageOverride(language_);
    L10n::resetForTesting();
  }

 private:
  std::optional<std::string> zone_;
  std::optional<QString> language_;
};

TEST_F(LibraryDaySectionsTest, LocalMidnightInAnotherZoneSplitsDaysTitledInTheAppLanguage) {
  setenv("TZ", "Asia/Tokyo", 1);
  tzset();
  L10n::setLanguageOverride(QStringLiteral("ja"));
  ASSERT_EQ(L10n::appLanguage(), QStringLiteral("ja"));
  // 2024-03-04 23:59 and 2024-03-05 00:01 in Tokyo are the same UTC day (14:59 and 15:01).
  const QDateTime before(QDate(2024, 3, 4), QTime(14, 59), Qt::UTC);
  const QDateTime after = before.addSecs(120);
  const std::vector<CaptureEntry> entries{at(after), at(after.addSecs(-30)), at(before)};
  const auto sections = LVC::daySections(LVC::sortEntries(entries, LVC::Sort::newest));
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].entries.size(), 2u);
  EXPECT_EQ(sections[1].entries.size(), 1u);
  EXPECT_EQ(sections[0].title, QStringLiteral("2024/03/05"));
  EXPECT_EQ(sections[1].title, QStringLiteral("2024/03/04"));
}

TEST_F(LibraryDaySectionsTest, OldestFirstStartsWithTheOldestDayAndTodayIsRelative) {
  setenv("TZ", "UTC", 1);
  tzset();
  const QDateTime now = QDateTime::currentDateTime();
  const std::vector<CaptureEntry> newest{at(now), at(now.addDays(-3)), at(now.addDays(-3).addSecs(-1))};
  const auto sections = LVC::daySections(LVC::sortEntries(newest, LVC::Sort::oldest));
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].entries.front()->id, newest[2].id);
  EXPECT_EQ(sections[0].entries.back()->id, newest[1].id);
  EXPECT_EQ(sections[1].title, QStringLiteral("Today"));
}

// A day header as painted, in a picture of its own.
QImage paintedHeader(const QString& title) {
  QImage image(320, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  LibrarySectionHeader::paint(painter, image.rect(), title, 3, Appearance{}, 12);
  return image;
}

// Under Japanese the day headers are Japanese, and a font on the system draws them: painted, they are not the
// empty boxes of characters no font holds (the same number of private-use characters).
TEST_F(LibraryDaySectionsTest, AJapaneseDayHeaderIsDrawnInAFontThatHasItsCharacters) {
  setenv("TZ", "Asia/Tokyo", 1);
  tzset();
  L10n::setLanguageOverride(QStringLiteral("ja"));
  const QDateTime now = QDateTime::currentDateTime();
  const std::vector<CaptureEntry> entries{at(now), at(now.addDays(-1)), at(now.addDays(-9))};
  const auto sections = LVC::daySections(LVC::sortEntries(entries, LVC::Sort::newest));
  ASSERT_EQ(sections.size(), 3u);
  for (const auto& section : sections) {
    QString unheld;
    for (const QChar c : section.title) unheld += c.unicode() < 0x80 ? c : QChar(0xE000);
    if (unheld == section.title) continue;  // a date in digits
    EXPECT_NE(paintedHeader(section.title), paintedHeader(unheld)) << section.title.toStdString() << " is drawn as boxes";
  }
  EXPECT_NE(sections[0].title, QStringLiteral("Today"));
}

}  // namespace
}  // namespace pictavo
