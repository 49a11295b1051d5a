#include "voice/voice_settings.h"

#include "foundation/settings/app_settings.h"

namespace pictavo {

std::optional<QUrl> voiceRelay(const AppSettings& settings) {
  const auto text = settings.value(VoiceSettingsKeys::voiceRelay);
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  const QUrl url(text->trimmed(), QUrl::StrictMode);
  // Keys are secrets: only a relay reached over TLS may hand them out.
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return std::nullopt;
  return url;
}

}  // namespace pictavo
