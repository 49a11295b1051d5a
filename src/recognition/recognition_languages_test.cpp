#include "recognition/recognition_languages.h"

#include "recognition/tesseract_languages.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(RecognitionLanguages, AutomaticChoice) {
  const QStringList platform = {"en-US", "fr-FR", "it-IT", "de-DE", "es-ES", "pt-BR", "zh-Hans", "zh-Hant",
                                "yue-Hans", "yue-Hant", "ko-KR", "ja-JP", "ru-RU", "uk-UA"};
  const struct {
    QStringList preferred;
    QStringList supported;
    QStringList first;
  } rows[] = {
      {{"ja-JP"}, CaptureRecognition::fallbackLanguages, {"ja-JP", "zh-Hans", "zh-Hant", "en-US"}},
      {{"zh-TW"}, platform, {"zh-Hant", "en-US"}},
      {{"zh-CN"}, platform, {"zh-Hans", "en-US"}},
      {{"sv-SE"}, platform, platform},
      {{"de-AT", "en-GB"}, platform, {"de-DE", "en-US", "fr-FR"}},
      {{"", "fr"}, platform, {"fr-FR", "en-US"}},
  };
  for (const auto& row : rows) {
    const RecognitionLanguages choice = RecognitionLanguages::automatic(row.preferred, row.supported);
    EXPECT_TRUE(choice.detects);
    EXPECT_EQ(choice.codes.size(), row.supported.size()) << row.preferred.join(',').toStdString();
    EXPECT_EQ(choice.codes.mid(0, row.first.size()), row.first) << row.preferred.join(',').toStdString();
  }
  EXPECT_EQ(RecognitionLanguages({"en-US"}), RecognitionLanguages({"en-US"}, false));
  EXPECT_NE(RecognitionLanguages({"en-US"}), RecognitionLanguages({"en-US"}, true));
}

TEST(TesseractLanguages, RequestLanguagesFromCodes) {
  const QStringList installed = {"eng", "deu", "chi_sim", "osd"};
  EXPECT_EQ(TesseractLanguages::requestLanguages({"de-DE", "en-US", "zh-Hans"}, true, installed), "deu+eng");
  EXPECT_EQ(TesseractLanguages::requestLanguages({"de-DE", "en-US", "zh-Hans"}, false, installed), "deu+eng+chi_sim");
  EXPECT_EQ(TesseractLanguages::requestLanguages({"zh-Hant"}, false, installed), "eng");
  EXPECT_EQ(TesseractLanguages::requestLanguages({"en-GB"}, false, installed), "eng");
  EXPECT_EQ(TesseractLanguages::recognitionCode("chi_tra"), "zh-Hant");
  EXPECT_EQ(TesseractLanguages::recognitionCode("osd"), QString());
}

}  // namespace
}  // namespace pictavo
