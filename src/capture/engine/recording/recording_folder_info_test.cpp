#include "capture/engine/recording/recording_folder_info.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(RecordingFolderInfoTest, WritesItsKeysInOrderAndSecondsSince2001) {
  RecordingFolderInfo info{QStringLiteral("Terminal"), std::nullopt,
                           QDateTime(QDate(2001, 1, 1), QTime(0, 1, 40), Qt::UTC), RecordingFormat::gif,
                           true, false};
  EXPECT_EQ(info.toJsonData(),
            QByteArray(R"({"title":"Terminal","startedAt":100.0,"format":"gif","hasMicrophone":true,)"
                       R"("hasSystemAudio":false})"));
  info.sourceApp = QStringLiteral("xterm");
  EXPECT_TRUE(info.toJsonData().startsWith(R"({"title":"Terminal","sourceApp":"xterm","startedAt")"));
  EXPECT_EQ(RecordingFolderInfo::fromJsonData(info.toJsonData()), info);
}

TEST(RecordingFolderInfoTest, ReadsStrictly) {
  const auto epoch = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
  struct Row {
    const char* stored;
    std::optional<RecordingFolderInfo> expected;
  };
  const Row rows[] = {
      {R"({"hasSystemAudio":true,"format":"video","startedAt":0,"title":"A","hasMicrophone":false,"extra":1})",
       RecordingFolderInfo{QStringLiteral("A"), std::nullopt, epoch, RecordingFormat::video, false, true}},
      {R"({"title":"A","sourceApp":"B","startedAt":0,"format":"gif","hasMicrophone":true,"hasSystemAudio":true})",
       RecordingFolderInfo{QStringLiteral("A"), QStringLiteral("B"), epoch, RecordingFormat::gif, true, true}},
      {R"({"startedAt":0,"format":"video","hasMicrophone":false,"hasSystemAudio":false})", std::nullopt},
      {R"({"title":"A","startedAt":0,"format":"mov","hasMicrophone":false,"hasSystemAudio":false})", std::nullopt},
      {R"({"title":"A","startedAt":"0","format":"video","hasMicrophone":false,"hasSystemAudio":false})", std::nullopt},
      {R"({"title":"A","startedAt":0,"format":"video","hasMicrophone":0,"hasSystemAudio":false})", std::nullopt},
      {R"({"title":"A","startedAt":0,"format":"video","hasMicrophone":false})", std::nullopt},
      {R"({"title":"A","sourceApp":3,"startedAt":0,"format":"video","hasMicrophone":false,"hasSystemAudio":false})",
       std::nullopt},
      {"not json", std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(RecordingFolderInfo::fromJsonData(QByteArray(row.stored)), row.expected) << row.stored;
  }
}

}  // namespace
}  // namespace pictavo
