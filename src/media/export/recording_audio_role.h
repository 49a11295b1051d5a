#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace pictavo {

// Which source a recording's audio track holds; its track title says so.
enum class RecordingAudioRole { microphone, systemAudio };

// "Pictavo Microphone" or "Pictavo System Audio", the title the recording writer gives the track.
QString trackName(RecordingAudioRole role);
// The role a track title names, if any.
std::optional<RecordingAudioRole> audioRoleFromTrackName(const QString& name);
// One role per audio track from the names each carries ("title", "handler_name"): the first name that is a role
// name decides; unnamed tracks take the roles no track is named for, microphone first, then system audio.
std::vector<RecordingAudioRole> audioRoles(const std::vector<std::vector<QString>>& trackNames);

}  // namespace pictavo
