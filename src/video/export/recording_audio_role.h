#pragma once

#include <QString>

#include <optional>

namespace pictavo {

// Which source a recording's audio track holds; its track title says so.
enum class RecordingAudioRole { microphone, systemAudio };

// "Pictavo Microphone" or "Pictavo System Audio", the title the recording writer gives the track.
QString trackName(RecordingAudioRole role);
// The role a track title names, if any.
std::optional<RecordingAudioRole> audioRoleFromTrackName(const QString& name);

}  // namespace pictavo
