#include "voice/speech_languages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(SpeechLanguages, ListsAtMostFourServiceCodesWithEnglish) {
  struct Row {
    QStringList preferred;
    QString app;
    QStringList hints;
  };
  const std::vector<Row> rows{
      {{"de-DE", "en-GB"}, "en", {"de", "en"}},
      {{"nb-NO"}, "ja", {"no", "ja", "en"}},
      {{"zh-Hans-CN", "yue-Hant-HK", "fr"}, "en", {"zh", "fr", "en"}},
      {{"fr", "de", "es", "it", "pt"}, "en", {"fr", "de", "es", "it"}},
      {{"is-IS", "iw_IL", "fil"}, "en", {"he", "tl", "en"}},
  };
  for (const Row& row : rows) EXPECT_EQ(SonioxConfig::languageList(row.preferred, row.app), row.hints) << row.preferred.join(",").toStdString();
}

TEST(SpeechLanguages, ConfigurationLeavesOutEmptyHints) {
  const auto withHints = QJsonDocument::fromJson(*SonioxConfig::data("stt-rt-v5", {"de-DE"})).object();
  EXPECT_EQ(withHints["language_hints"].toArray(), QJsonArray{"de"});
  EXPECT_EQ(withHints["sample_rate"].toInt(), 16000);
  const QByteArray bare = *SonioxConfig::data("m", {"is"});
  EXPECT_EQ(bare, R"({"audio_format":"pcm_s16le","enable_endpoint_detection":true,"model":"m","num_channels":1,"sample_rate":16000})");
}

TEST(SpeechLanguages, TraditionalChineseConvertsOnlyHanText) {
  EXPECT_TRUE(SonioxConfig::isTraditionalChinese("zh-Hant-TW"));
  EXPECT_TRUE(SonioxConfig::isTraditionalChinese("zh-HK"));
  EXPECT_FALSE(SonioxConfig::isTraditionalChinese("zh-Hans"));
  EXPECT_EQ(SonioxConfig::script(QString::fromUtf8("这个按钮"), true), QString::fromUtf8("這個按鈕"));
  EXPECT_EQ(SonioxConfig::script(QString::fromUtf8("这个按钮"), false), QString::fromUtf8("这个按钮"));
  EXPECT_EQ(SonioxConfig::script("Save button", true), "Save button");
  EXPECT_FALSE(SonioxConfig::containsHan("abc"));
}

}  // namespace
}  // namespace pictavo
