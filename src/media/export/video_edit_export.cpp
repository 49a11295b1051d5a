#include "media/export/video_edit_export.h"

#include "media/scene/video_crop.h"
#include "media/scene/video_time_map.h"

#include <algorithm>
#include <cmath>

namespace pictavo::VideoEditExport {

namespace {

constexpr double cutTolerance = 0.0001;
constexpr double endTolerance = 0.0005;

std::vector<VideoCut> cutsInMovie(const std::vector<VideoCut>& cuts, double duration) {
  // An infinite duration stays infinite; a negative or NaN one counts as 0.
  const double d = duration >= 0 ? duration : 0;
  std::vector<VideoCut> sorted;
  for (const VideoCut& cut : cuts)
    if (std::isfinite(cut.start) && std::isfinite(cut.end)) sorted.push_back(cut);
  std::ranges::stable_sort(sorted, {}, &VideoCut::start);
  std::vector<VideoCut> out;
  for (VideoCut cut : sorted) {
    cut.start = std::max(cut.start, 0.0);
    cut.end = std::min(d, std::max(cut.end, cut.start));
    if (cut.end - cut.start < VideoCut::minimumLength - cutTolerance) continue;
    if (!out.empty() && out.back().end >= cut.start)
      out.back().end = std::max(out.back().end, cut.end);
    else
      out.push_back(cut);
  }
  return out;
}

}  // namespace

VideoEdit normalized(const VideoEdit& edit, double duration) {
  const VideoSourceRange kept = edit.keptRange(duration);
  VideoEdit out = edit;
  out.cuts = cutsInMovie(edit.cuts, duration);
  out.speeds = VideoSpeed::normalized(edit.speeds, duration);
  out.pointerHides = VideoPointerHide::normalized(edit.pointerHides, duration);
  out.masks = VideoMask::clamped(edit.masks, duration);
  out.crop = VideoCrop::normalized(edit.crop);
  // As the renderer reads it, so an edit never stores a blur it would not draw.
  out.motionBlur = std::isfinite(edit.motionBlur) ? std::clamp(edit.motionBlur, 0.0, 1.0) : 0;
  out.start = kept.lower;
  if (kept.upper < duration - endTolerance)
    out.end = kept.upper;
  else
    out.end.reset();
  return out;
}

double outputDuration(const VideoEdit& edit, double duration) { return VideoTimeMap(edit, duration).duration; }

bool mutes(const VideoEdit& edit, RecordingAudioRole role) {
  return role == RecordingAudioRole::microphone ? edit.mutesMicrophone : edit.mutesSystemAudio;
}

bool adjustsAudio(const VideoEdit& edit) {
  return edit.microphoneVolume != 1.0 || edit.systemVolume != 1.0 || edit.evensOutVoice || edit.reducesNoise;
}

bool changesPicture(const VideoEdit& edit) {
  return (edit.look && !edit.look->isDefault()) || (edit.zooms && !edit.zooms->empty()) ||
         (edit.cursor && edit.cursor->shows) || edit.clicks || edit.keys || (edit.bubble && edit.bubble->shows) ||
         !edit.masks.empty() || VideoCrop::normalized(edit.crop) || (edit.captions && edit.captions->burnsCaptions());
}

bool usesRecordedEvents(const VideoEdit& edit) {
  const bool followsPointer =
      edit.zooms && std::ranges::any_of(*edit.zooms, [](const VideoZoom& zoom) { return !zoom.focus; });
  return followsPointer || (edit.look && edit.look->framing == VideoFraming::followPointer) ||
         (edit.cursor && edit.cursor->shows) || edit.clicks || edit.clickSounds || edit.keys ||
         (edit.bubble && edit.bubble->shows);
}

bool isUnchanged(const VideoEdit& edit) {
  return edit.start <= 0 && !edit.end && !edit.mutesMicrophone && !edit.mutesSystemAudio && edit.cuts.empty() &&
         edit.speeds.empty() && !changesPicture(edit) && !edit.clickSounds && !adjustsAudio(edit);
}

}  // namespace pictavo::VideoEditExport
