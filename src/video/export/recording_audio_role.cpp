#include "video/export/recording_audio_role.h"

#include "capture/engine/recording/recording_writer.h"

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

}  // namespace pictavo
