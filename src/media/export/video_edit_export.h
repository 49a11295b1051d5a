#pragma once

#include "media/export/recording_audio_role.h"
#include "media/scene/video_edit.h"

namespace pictavo {

// The export side's rules over a whole edit.
namespace VideoEditExport {

// The edit cleaned for a movie of `duration` seconds: trim within the movie (an end at the movie's end stored as
// none), cuts clamped to the movie, merged and at least 0.1 s long, speed-ups and pointer hides normalised, masks
// fitted, crop normalised. Zooms stay as they are: their consumers normalise them.
VideoEdit normalized(const VideoEdit& edit, double duration);
// Seconds of edited output.
double outputDuration(const VideoEdit& edit, double duration);
bool mutes(const VideoEdit& edit, RecordingAudioRole role);
// A volume other than 1, voice levelling or noise reduction.
bool adjustsAudio(const VideoEdit& edit);
bool changesPicture(const VideoEdit& edit);
// Whether rendering needs the recording's input events.
bool usesRecordedEvents(const VideoEdit& edit);
// Whether the recorded file serves unchanged.
bool isUnchanged(const VideoEdit& edit);

}  // namespace VideoEditExport
}  // namespace pictavo
