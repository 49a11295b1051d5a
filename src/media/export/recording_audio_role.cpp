#include "media/export/recording_audio_role.h"

#include "capture/engine/recording/recording_writer.h"

#include <algorithm>

namespace pictavo {

QString trackName(RecordingAudioRole role) {
  return QString::fromLatin1(role == RecordingAudioRole::microphone ? RecordingWriter::microphoneTitle
                                                                    : RecordingWriter::systemAudioTitle);
}

std::optional<RecordingAudioRole> audioRoleFromTrackName(const QString& name) {
  for (RecordingAudioRole role : {RecordingAudioRole::microphone, RecordingAudioRole::systemAudio})
    if (name == trackName(role)) return role;
  return std::nullopt;
}

std::vector<RecordingAudioRole> audioRoles(const std::vector<std::vector<QString>>& trackNames) {
  std::vector<std::optional<RecordingAudioRole>> named;
  for (const auto& names : trackNames) {
    std::optional<RecordingAudioRole> role;
    for (const QString& name : names)
      if ((role = audioRoleFromTrackName(name))) break;
    named.push_back(role);
  }
  std::vector<RecordingAudioRole> missing;
  for (RecordingAudioRole role : {RecordingAudioRole::microphone, RecordingAudioRole::systemAudio})
    if (std::find(named.begin(), named.end(), std::optional(role)) == named.end()) missing.push_back(role);
  std::vector<RecordingAudioRole> roles;
  std::size_t next = 0;
  for (const auto& role : named)
    roles.push_back(role ? *role : next < missing.size() ? missing[next++] : RecordingAudioRole::systemAudio);
  return roles;
}

}  // namespace pictavo
