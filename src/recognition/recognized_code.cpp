#include "recognition/capture_recognition_result.h"

namespace pictavo {

namespace {

bool isForbiddenCategory(char32_t c) {
  switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: return false;
  }
}

bool isASCII(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() > 0x7F) return false;
  return true;
}

}  // namespace

std::optional<QUrl> RecognizedCode::webURL() const {
  const QString trimmed = payload.trimmed();
  if (trimmed.toUtf8().size() > 4096) return std::nullopt;
  for (const char32_t c : trimmed.toUcs4())
    if (isForbiddenCategory(c)) return std::nullopt;
  const qsizetype separator = trimmed.indexOf(QStringLiteral("://"));
  if (separator < 0) return std::nullopt;
  QString authority = trimmed.mid(separator + 3);
  for (qsizetype i = 0; i < authority.size(); ++i) {
    const QChar c = authority[i];
    if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#')) {
      authority.truncate(i);
      break;
    }
  }
  if (authority.isEmpty() || authority.contains(QLatin1Char('\\')) || !isASCII(authority)) return std::nullopt;
  const QUrl url(trimmed, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) return std::nullopt;
  if (url.host().isEmpty() || !isASCII(url.host(QUrl::FullyEncoded))) return std::nullopt;
  if (!url.userName().isEmpty() || !url.password().isEmpty() || url.userInfo() != QString()) return std::nullopt;
  return url;
}

}  // namespace pictavo
