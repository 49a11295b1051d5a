#pragma once

#include "annotate/video_look.h"
#include "media/scene/video_bubble.h"
#include "media/scene/video_caption_options.h"
#include "media/scene/video_edit_ranges.h"
#include "media/scene/video_mask.h"
#include "media/scene/video_overlay_styles.h"

#include <QRectF>

#include <optional>
#include <vector>

namespace pictavo {

struct RecordingEvents;

// A closed range of source seconds, lower <= upper.
struct VideoSourceRange {
  double lower = 0;
  double upper = 0;
  bool operator==(const VideoSourceRange&) const = default;
};

// The edit document of one recording: what the editor changes without touching the recorded file. Times are
// source seconds; points and rectangles are fractions of the picture with the origin at the top left.
struct VideoEdit {
  static constexpr double minimumVolume = 0;
  static constexpr double maximumVolume = 2;
  static constexpr double shortestKeptRange = 0.01;

  double start = 0;
  std::optional<double> end;  // none runs to the end of the recording
  bool mutesMicrophone = false;
  bool mutesSystemAudio = false;
  std::vector<VideoCut> cuts;
  std::optional<std::vector<VideoZoom>> zooms;  // none: not made yet, derived from the clicks
  std::optional<VideoLook> look;
  std::optional<VideoCursorStyle> cursor;
  std::optional<VideoClickStyle> clicks;
  std::vector<VideoSpeed> speeds;
  VideoZoomMotion zoomMotion = VideoZoomMotion::focused;
  bool clickSounds = false;
  std::vector<VideoPointerHide> pointerHides;
  double motionBlur = 0.5;
  std::optional<VideoKeysStyle> keys;
  std::vector<double> hiddenKeys;  // start times of hidden key cards
  double microphoneVolume = 1.0;
  double systemVolume = 1.0;
  bool evensOutVoice = false;
  bool reducesNoise = false;
  std::optional<VideoBubble> bubble;
  std::vector<VideoMask> masks;
  std::optional<QRectF> crop;
  std::optional<VideoCaptionOptions> captions;

  bool operator==(const VideoEdit&) const = default;

  // The empty edit with the given look (a plain one when none) carrying the given device frame.
  static VideoEdit withLook(std::optional<VideoLook> look, std::optional<VideoDevice> device);

  // The first edit of a new recording: overlays the recorded picture lacks and the camera bubble; nothing when
  // there are none. Without a click colour no click rings are added.
  static std::optional<VideoEdit> initial(const RecordingEvents& events, bool showsPointer,
                                          const std::optional<QString>& clickColor);
  // As a finished or recovered recording makes it: the pointer as the events' wishes say, their click colour.
  static std::optional<VideoEdit> initial(const std::optional<RecordingEvents>& events);

  // The trim clamped to a movie of `duration` seconds, at least 0.01 s long.
  VideoSourceRange keptRange(double duration) const;
  // The finite cuts clamped to `kept`, sorted and merged.
  std::vector<VideoSourceRange> normalizedCuts(VideoSourceRange kept) const;
  // Pixels of a picture of `size` that the crop shows.
  QSizeF croppedSize(QSizeF size) const;

  QByteArray toJsonText() const;
  nlohmann::json toJson() const;
  // Lenient: nothing only when the value is not an object; every bad field takes its default.
  static std::optional<VideoEdit> fromJson(const nlohmann::json& object);
  static std::optional<VideoEdit> fromJsonText(const QByteArray& text);
};

}  // namespace pictavo
