#pragma once

#include <QString>
#include <QStringList>

#include <string>

namespace pictavo::TesseractLanguages {

// The recognition code of an installed Tesseract language ("chi_sim" → "zh-Hans"); empty when it has none.
QString recognitionCode(const QString& tesseractCode);
// The Tesseract language for a recognition code ("en-US" or "en" → "eng"); empty when none fits.
QString tesseractCode(const QString& recognitionCode);
// The "+"-joined languages of one request among the installed ones: a detecting request uses its first two
// codes only (each language added slows Tesseract); "eng" when nothing fits.
std::string requestLanguages(const QStringList& codes, bool detects, const QStringList& installed);

}  // namespace pictavo::TesseractLanguages
