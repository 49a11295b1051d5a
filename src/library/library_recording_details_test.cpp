#include "library/library_recording_details.h"

#include "foundation/format/format.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace pictavo {
namespace {

using Row = LibraryRecordingDetails::Row;

CaptureEntry movie() {
  CaptureEntry e;
  e.id = QUuid::createUuid();
  e.kind = CaptureKind::recording;
  e.mediaFile = QStringLiteral("video.mp4");
  e.createdAt = QDateTime(QDate(2026, 3, 5), QTime(14, 7));
  e.duration = 75.8;
  return e;
}

std::vector<QString> labels(const std::vector<Row>& rows) {
  std::vector<QString> out;
  for (const auto& row : rows) out.push_back(row.label);
  return out;
}

std::optional<QString> value(const std::vector<Row>& rows, const char* label) {
  for (const auto& row : rows)
    if (row.label == QLatin1String(label)) return row.value;
  return std::nullopt;
}

TEST(LibraryRecordingDetailsTest, AFullyKnownRecordingShowsEveryRowInOrder) {
  CaptureEntry e = movie();
  e.pixelWidth = 1920;
  e.pixelHeight = 1080;
  e.framesPerSecond = 59.94;
  e.hasMicrophone = true;
  e.hasSystemAudio = true;
  e.videoEdit = nlohmann::json{{"start", 2.5}, {"end", 61.0}};
  e.sourceApp = QStringLiteral("Terminal");
  e.byteCount = 1'500'000;
  const auto rows = LibraryRecordingDetails::recordingDetails(e, true);
  const std::vector<Row> expected{
      {"Duration", "01:15"},
      {"Size", QStringLiteral("1920 × 1080 px")},
      {"Type", QStringLiteral("Recording · Pinned")},
      {"Frame Rate", "59.9 fps"},
      {"Sound", "Microphone, System Sound"},
      {"Trimmed", QStringLiteral("00:02 – 01:01")},
      {"Source", "Terminal"},
      {"Time", Format::dateTime(e.createdAt)},
      {"File", "MP4 " + Format::bytes(1'500'000)},
  };
  EXPECT_EQ(rows, expected);
}

TEST(LibraryRecordingDetailsTest, RowsWithoutAMeaningfulFactAreLeftOut) {
  using Labels = std::vector<QString>;
  struct Case {
    const char* name;
    std::function<void(CaptureEntry&)> change;
    Labels labels;
  };
  const Labels bare{"Duration", "Type", "Sound", "Time"};
  const std::vector<Case> cases{
      {"nothing known", [](CaptureEntry&) {}, bare},
      {"zero height", [](CaptureEntry& e) { e.pixelWidth = 10; }, bare},
      {"zero frame rate", [](CaptureEntry& e) { e.framesPerSecond = 0; }, bare},
      {"empty source", [](CaptureEntry& e) { e.sourceApp = QString(); }, bare},
      {"edit from the start without end", [](CaptureEntry& e) { e.videoEdit = nlohmann::json{{"start", 0}}; }, bare},
      {"edit that is not an object", [](CaptureEntry& e) { e.videoEdit = nlohmann::json::array(); }, bare},
      {"GIF has no sound row",
       [](CaptureEntry& e) {
         e.mediaFile = QStringLiteral("recording.gif");
         e.byteCount = 0;
       },
       {"Duration", "Type", "Time", "File"}},
      {"edit with only an end", [](CaptureEntry& e) { e.videoEdit = nlohmann::json{{"end", 30}}; },
       {"Duration", "Type", "Sound", "Trimmed", "Time"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureEntry e = movie();
    c.change(e);
    EXPECT_EQ(labels(LibraryRecordingDetails::recordingDetails(e, false)), c.labels);
  }
}

TEST(LibraryRecordingDetailsTest, MissingDurationAndOpenEndedTrimReadAsZeroOrTheDuration) {
  CaptureEntry e = movie();
  e.duration.reset();
  e.hasSystemAudio = false;
  e.videoEdit = nlohmann::json{{"start", 3}};
  auto rows = LibraryRecordingDetails::recordingDetails(e, false);
  EXPECT_EQ(value(rows, "Duration"), QStringLiteral("00:00"));
  EXPECT_EQ(value(rows, "Trimmed"), QStringLiteral("00:03 – 00:00"));
  EXPECT_EQ(value(rows, "Sound"), QStringLiteral("None"));
  EXPECT_EQ(value(rows, "Type"), QStringLiteral("Recording"));

  e.duration = 90;
  e.hasSystemAudio = true;
  e.videoEdit = nlohmann::json{{"end", 30}};
  rows = LibraryRecordingDetails::recordingDetails(e, false);
  EXPECT_EQ(value(rows, "Trimmed"), QStringLiteral("00:00 – 00:30"));
  EXPECT_EQ(value(rows, "Sound"), QStringLiteral("System Sound"));
  e.videoEdit = nlohmann::json{{"start", 3}};
  EXPECT_EQ(value(LibraryRecordingDetails::recordingDetails(e, false), "Trimmed"), QStringLiteral("00:03 – 01:30"));
}

TEST(LibraryRecordingDetailsTest, FrameRatesKeepAtMostOneDigitInTheUsersLocale) {
  const QLocale before;
  struct Case {
    double rate;
    QLocale::Language language;
    const char* text;
  };
  for (const Case& c : {Case{30, QLocale::English, "30"}, Case{59.94, QLocale::English, "59.9"},
                        Case{29.97, QLocale::English, "30"}, Case{23.976, QLocale::English, "24"},
                        Case{59.94, QLocale::German, "59,9"}}) {
    QLocale::setDefault(QLocale(c.language));
    EXPECT_EQ(LibraryRecordingDetails::frameRate(c.rate), QString::fromUtf8(c.text)) << c.rate;
  }
  QLocale::setDefault(before);
}

}  // namespace
}  // namespace pictavo
