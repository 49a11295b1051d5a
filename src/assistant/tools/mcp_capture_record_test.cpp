#include "assistant/tools/mcp_toolbox_test_support.h"

namespace pictavo::testing {
namespace {

CaptureEntry recordEntry() {
  CaptureEntry entry;
  entry.id = QUuid::fromString(QStringLiteral("6f1c2a52-7e43-4d7b-9c11-0123456789ab"));
  entry.title = QStringLiteral("Shot");
  entry.createdAt = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
  entry.pixelWidth = 20;
  entry.pixelHeight = 10;
  return entry;
}

TEST(CaptureRecord, HoldsTheAlwaysPresentKeysInTheirForms) {
  const MCPValue record = MCPToolbox::captureRecord(recordEntry(), "/h/image.png", 200, false);
  EXPECT_EQ(record, MCPValue({{"id", "6F1C2A52-7E43-4D7B-9C11-0123456789AB"},
                              {"title", "Shot"},
                              {"date", "2026-03-04T05:06:07Z"},
                              {"kind", "area"},
                              {"pixel_width", 20},
                              {"pixel_height", 10},
                              {"path", "/h/image.png"}}));
}

TEST(CaptureRecord, DurationsKeepOneDecimalRoundingHalvesUp) {
  for (const auto& [duration, shown] : {std::pair{12.25, 12.3}, {12.24, 12.2}, {0.05, 0.1}}) {
    CaptureEntry entry = recordEntry();
    entry.duration = duration;
    EXPECT_EQ(MCPToolbox::captureRecord(entry, "/v.mp4", 200, false)["duration_seconds"], shown) << duration;
  }
}

TEST(CaptureRecord, SnippetsJoinWhiteSpaceAndCutAtTheLimit) {
  const QString two_hundred = QString(199, QLatin1Char('a')) + QStringLiteral("é");
  struct Row {
    QString text;
    int length;
    std::optional<QString> snippet;
  };
  const Row rows[] = {
      {QStringLiteral(" \n\t  "), 200, std::nullopt},
      {QStringLiteral("one\n\ntwo\tthree  four"), 200, QStringLiteral("one two three four")},
      {two_hundred, 200, two_hundred},
      {two_hundred + QStringLiteral("b"), 200, two_hundred + QChar(0x2026)},
      // A letter with its combining accent is one character.
      {QStringLiteral("e\u0301e\u0301e\u0301"), 2, QStringLiteral("e\u0301e\u0301") + QChar(0x2026)},
      {QStringLiteral("text"), 0, std::nullopt},
  };
  for (const Row& row : rows) {
    CaptureEntry entry = recordEntry();
    entry.recognizedText = row.text;
    const MCPValue record = MCPToolbox::captureRecord(entry, "/i.png", row.length, false);
    if (row.snippet) {
      EXPECT_EQ(record["text_snippet"], row.snippet->toStdString()) << row.text.toStdString();
    } else {
      EXPECT_FALSE(record.contains("text_snippet")) << row.text.toStdString();
    }
    EXPECT_FALSE(record.contains("recognized_text"));
  }
  const MCPValue full = MCPToolbox::captureRecord(recordEntry(), "/i.png", 0, true);
  EXPECT_EQ(full["recognized_text"], "");
}

}  // namespace
}  // namespace pictavo::testing
