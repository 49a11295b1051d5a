#pragma once

#include "media/export/recording_audio_role.h"
#include "media/export/video_audio_gain.h"
#include "media/export/video_export_error.h"
#include "media/scene/video_time_map.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <vector>

namespace pictavo {

class VideoSceneSource;

// An edited recording's timeline as data: the kept parts of the screen video, audio and camera laid end to end,
// sped-up parts time-scaled and silent, a click sound at recorded clicks. Playback and export read frames and
// sound through it in sequence or at any moment. Times are ticks of 1/48000 s; part boundaries and scaled lengths
// are first taken to whole 1/6000 s, click positions to whole 1/48000 s.
struct VideoEditComposition {
  static constexpr std::int64_t ticksPerSecond = 48000;
  static constexpr std::int64_t partTicks = ticksPerSecond / 6000;

  // A stretch of the output that plays a stretch of the source (of the camera recording for camera segments).
  struct Segment {
    std::int64_t outputStart = 0;
    std::int64_t outputLength = 0;
    std::int64_t sourceStart = 0;
    std::int64_t sourceLength = 0;
    bool operator==(const Segment&) const = default;
    double rate() const { return outputLength > 0 ? double(sourceLength) / double(outputLength) : 1; }
  };
  struct AudioTrack {
    int sourceTrack = 0;  // index among the recording's audio tracks
    RecordingAudioRole role = RecordingAudioRole::microphone;
    std::vector<Segment> segments;  // gaps are silence
  };
  struct Clicks {
    std::int64_t soundLength = 0;
    std::vector<std::int64_t> starts;  // output ticks, each sound fits before the next and the end
  };

  std::vector<Segment> video;
  std::vector<AudioTrack> audio;
  std::optional<Clicks> clicks;
  std::optional<std::vector<Segment>> camera;  // camera recording time, from its first frame
  std::int64_t length = 0;

  struct Inputs {
    bool hasVideo = true;
    std::vector<RecordingAudioRole> audioRoles;  // the recording's audio tracks in order
    std::function<bool(RecordingAudioRole)> includes;
    // The click sound's length in ticks and every recorded click's source time; given when the edit plays clicks.
    std::optional<std::pair<std::int64_t, std::vector<double>>> clicks;
    // The source seconds the camera recording covers: where it starts and how long it runs.
    std::optional<std::pair<double, double>> camera;
  };

  // Fails with `noVideo` when the recording has no video.
  static std::expected<VideoEditComposition, VideoExportError> make(const Inputs& inputs, const VideoTimeMap& map);

  double duration() const { return double(length) / ticksPerSecond; }
  // The source second shown at an output second; none past the end.
  std::optional<double> sourceTime(double output) const;
  // The camera recording's second at an output second; none where the camera has no footage.
  std::optional<double> cameraTime(double output) const;

  // One input of the audio mix: a recorded track or the clicks, its volume and its gain stage above unity.
  struct MixInput {
    std::optional<int> audioTrack;  // index into `audio`; none for the clicks
    float volume = 1;
    std::optional<VideoAudioGain> tap;
  };
  static constexpr float clickVolume = 0.7f;
  // None when there is no audio at all.
  std::optional<std::vector<MixInput>> audioMix(const std::function<double(RecordingAudioRole)>& gain) const;

  // Frames per second of the output: 1 below 2, at most 120.
  static int frameRate(int requested);
  // Readies a frame source to draw this composition's frames at a frame rate: its frame duration becomes one frame
  // (which sets the motion-blur shutter). The rate used is returned.
  static int prepare(VideoSceneSource& scene, int requestedRate);
};

}  // namespace pictavo
