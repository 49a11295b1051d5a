#include "foundation/format/format.h"

#include "foundation/l10n/l10n.h"
#include "foundation/l10n/testing/fresh_launch_language.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <ctime>

namespace pictavo {
namespace {

class FormatTest : public ::testing::Test {
 protected:
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(FormatTest, PixelSizes) {
  EXPECT_EQ(Format::pixelSize(1920, 1080), QString::fromUtf8("1920 \u00D7 1080"));
  EXPECT_EQ(Format::pixelSize(0, 0).toUtf8(), QByteArray("0 \xC3\x97 0"));
  EXPECT_EQ(Format::pixelSize(-5, 12345), QString::fromUtf8("-5 \u00D7 12345"));
  EXPECT_EQ(Format::pixelSize(QSizeF(1279.5, 719.49)), QString::fromUtf8("1280 \u00D7 719"));
  EXPECT_EQ(Format::pixelSize(QSizeF(-2.5, 2.5)), QString::fromUtf8("-3 \u00D7 3"));
  EXPECT_EQ(Format::pixelSize(QSizeF(std::nan(""), 1)), QString::fromUtf8("\u2014"));
}

TEST_F(FormatTest, ByteCountsUseDecimalUnitsAndNeverWords) {
  struct Row {
    std::int64_t count;
    const char* text;
  };
  const Row rows[] = {
      {0, "0 bytes"},          {1, "1 byte"},          {999, "999 bytes"},        {1000, "1 KB"},
      {1500, "2 KB"},          {999'499, "999 KB"},    {999'999, "1 MB"},         {1'500'000, "1.5 MB"},
      {2'000'000, "2 MB"},     {12'345'678, "12.3 MB"}, {1'234'567'890, "1.23 GB"}, {-2000, "-2 KB"},
  };
  for (const Row& row : rows) EXPECT_EQ(Format::bytes(row.count), QString::fromUtf8(row.text)) << row.count;
}

TEST_F(FormatTest, RelativeTimes) {
  const QDateTime reference = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  EXPECT_EQ(Format::relativeTime(reference.addMSecs(-44'900), reference), QStringLiteral("Just now"));
  EXPECT_EQ(Format::relativeTime(reference.addSecs(600), reference), QStringLiteral("Just now"));
  EXPECT_EQ(Format::relativeTime(reference.addSecs(600), reference, true), QStringLiteral("just now"));
  const QString fortyFive = Format::relativeTime(reference.addSecs(-45), reference);
  EXPECT_NE(fortyFive, QStringLiteral("Just now"));
  EXPECT_TRUE(fortyFive.contains(QStringLiteral("45"))) << fortyFive.toStdString();
  const QString minutes = Format::relativeTime(reference.addSecs(-300), reference);
  EXPECT_TRUE(minutes.contains(QStringLiteral("5 min"))) << minutes.toStdString();
  EXPECT_TRUE(Format::relativeTime(reference.addDays(-3), reference).contains(u'3'));
}

// The system language set here is the launch language. Without translations into it the interface speaks
// English, and so do its relative times.
TEST(FormatLaunchTest, RelativeTimesSpeakTheInterfacesLanguageNotAnUntranslatedSystemLanguage) {
  testing::FreshLaunchLanguage launch;
  launch.setSystemLanguages({QStringLiteral("ja-JP"), QStringLiteral("ja")});
  ASSERT_EQ(L10n::appLanguage(), QStringLiteral("ja"));
  ASSERT_EQ(L10n::localized(QStringLiteral("Cancel")), QStringLiteral("Cancel")) << "no translations installed";
  const QDateTime reference = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  const QString minutes = Format::relativeTime(reference.addSecs(-11 * 60), reference);
  EXPECT_EQ(minutes, QStringLiteral("11 min. ago"));
}

TEST_F(FormatTest, DatesAndTimes) {
  const QDateTime afternoon(QDate(2024, 3, 5), QTime(14, 7, 9));
  EXPECT_TRUE(Format::time(afternoon).startsWith(QStringLiteral("2:07"))) << Format::time(afternoon).toStdString();
  EXPECT_TRUE(Format::time(afternoon).endsWith(QStringLiteral("PM")));
  EXPECT_TRUE(Format::day(afternoon).contains(QStringLiteral("2024"))) << Format::day(afternoon).toStdString();
  const QDateTime now = QDateTime::currentDateTime();
  EXPECT_TRUE(Format::day(now).startsWith(QStringLiteral("Today"))) << Format::day(now).toStdString();
  EXPECT_TRUE(Format::day(now, true).startsWith(QStringLiteral("today"))) << Format::day(now, true).toStdString();
  EXPECT_TRUE(Format::dateTime(now).startsWith(QStringLiteral("Today"))) << Format::dateTime(now).toStdString();
  EXPECT_TRUE(Format::dateTime(afternoon).contains(QStringLiteral("2:07"))) << Format::dateTime(afternoon).toStdString();
}

TEST_F(FormatTest, ClockTimesFollowAChangeOfTimeZone) {
  const QByteArray before = qgetenv("TZ");
  const QDateTime instant = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);  // 22:13 UTC
  const struct {
    const char* zone;
    const char* time;
  } rows[] = {{"UTC", "10:13 PM"}, {"Asia/Tokyo", "7:13 AM"}, {"America/New_York", "5:13 PM"}, {"UTC", "10:13 PM"}};
  for (const auto& row : rows) {
    qputenv("TZ", row.zone);
    ::tzset();
    EXPECT_EQ(Format::time(instant).replace(QChar(0x202F), u' '), QString::fromLatin1(row.time)) << row.zone;
  }
  if (before.isNull()) qunsetenv("TZ"); else qputenv("TZ", before);
  ::tzset();
}

TEST_F(FormatTest, Durations) {
  struct Row {
    double seconds;
    const char* text;
  };
  const Row rows[] = {{0, "00:00"},       {59.99, "00:59"},      {3599, "59:59"},   {3600, "1:00:00"},
                      {-5, "00:00"},      {360000, "100:00:00"}, {61.5, "01:01"},   {std::nan(""), "--:--"}};
  for (const Row& row : rows) EXPECT_EQ(Format::duration(row.seconds), QString::fromLatin1(row.text)) << row.seconds;
}

TEST_F(FormatTest, CaptureCountsAgreeWithTheirNumber) {
  const std::pair<std::int64_t, const char*> rows[] = {{0, "0 captures"}, {1, "1 capture"}, {2, "2 captures"}, {11, "11 captures"}};
  for (const auto& [count, text] : rows) EXPECT_EQ(Format::captureCount(count), QString::fromLatin1(text)) << count;
}

// Internet dates carry a time and a zone; anything less is no date.
TEST(FormatInternetDate, DatesNeedATimeAndAZone) {
  EXPECT_EQ(Format::internetDate("2025-01-02T03:04:05.678+02:00"),
            QDateTime(QDate(2025, 1, 2), QTime(1, 4, 5, 678), Qt::UTC));
  EXPECT_TRUE(Format::internetDate("2025-01-02T03:04:05Z"));
  for (const char* text : {"2025-01-02", "2025-01-02T03:04:05", "2025-13-02T03:04:05Z", " 2025-01-02T03:04:05Z"})
    EXPECT_FALSE(Format::internetDate(QString::fromLatin1(text))) << text;
}

}  // namespace
}  // namespace pictavo
