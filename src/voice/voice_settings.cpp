#include "voice/voice_settings.h"

#include "foundation/format/https_url.h"
#include "foundation/settings/app_settings.h"

namespace pictavo {

std::optional<QUrl> voiceRelay(const AppSettings& settings) {
  const auto text = settings.value(VoiceSettingsKeys::voiceRelay);
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  // Keys are secrets: only a relay reached over TLS may hand them out.
  return httpsURL(text->trimmed());
}

}  // namespace pictavo
