#include "recognition/tesseract_languages.h"

#include <array>
#include <utility>

namespace pictavo {

namespace {

constexpr std::array<std::pair<const char*, const char*>, 16> languageTable{{
    {"eng", "en-US"}, {"chi_sim", "zh-Hans"}, {"chi_tra", "zh-Hant"}, {"jpn", "ja-JP"},
    {"kor", "ko-KR"}, {"rus", "ru-RU"},       {"ukr", "uk-UA"},       {"deu", "de-DE"},
    {"fra", "fr-FR"}, {"spa", "es-ES"},       {"ita", "it-IT"},       {"por", "pt-BR"},
    {"ara", "ar-SA"}, {"tha", "th-TH"},       {"vie", "vi-VT"},       {"nld", "nl-NL"},
}};

}  // namespace

QString TesseractLanguages::recognitionCode(const QString& tesseractCode) {
  for (const auto& [tesseract, code] : languageTable)
    if (tesseractCode == QLatin1String(tesseract)) return QString::fromLatin1(code);
  return {};
}

QString TesseractLanguages::tesseractCode(const QString& recognitionCode) {
  for (const auto& [tesseract, code] : languageTable)
    if (recognitionCode == QLatin1String(code)) return QString::fromLatin1(tesseract);
  const QString language = recognitionCode.section(QLatin1Char('-'), 0, 0);
  for (const auto& [tesseract, code] : languageTable)
    if (QString::fromLatin1(code).section(QLatin1Char('-'), 0, 0) == language && language != QLatin1String("zh"))
      return QString::fromLatin1(tesseract);
  return {};
}

std::string TesseractLanguages::requestLanguages(const QStringList& codes, bool detects, const QStringList& installed) {
  QStringList picked;
  for (const QString& code : detects ? codes.mid(0, 2) : codes) {
    const QString tesseract = tesseractCode(code);
    if (!tesseract.isEmpty() && installed.contains(tesseract) && !picked.contains(tesseract)) picked << tesseract;
  }
  if (picked.isEmpty()) picked << QStringLiteral("eng");
  return picked.join(QLatin1Char('+')).toStdString();
}

}  // namespace pictavo
