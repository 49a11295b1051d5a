#include "foundation/format/https_url.h"

namespace pictavo {

std::optional<QUrl> httpsURL(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1StringView("https") || url.host().isEmpty()) return std::nullopt;
  return url;
}

}  // namespace pictavo
