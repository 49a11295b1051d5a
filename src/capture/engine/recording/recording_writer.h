#pragma once

#include "capture/engine/recording/media_time.h"
#include "capture/engine/recording/movie_file.h"
#include "capture/engine/recording/recording_models.h"
#include "capture/engine/recording/recording_sample.h"
#include "capture/engine/recording/recording_timeline.h"

#include <QImage>
#include <QSize>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace pictavo {

// The newest microphone level, written on the sample queue and read on the main thread.
class RecordingLevelMeter {
 public:
  float level() const {
    std::lock_guard guard(lock_);
    return level_;
  }
  void setLevel(float level) {
    std::lock_guard guard(lock_);
    level_ = level;
  }

 private:
  mutable std::mutex lock_;
  float level_ = 0;
};

// Turns the live samples of one recording into an MPEG-4 movie in fragments of 2 s: one video track and up to
// two AAC tracks ("Pictavo Microphone", "Pictavo System Audio"). Applies pauses through its timeline, keeps a
// constant frame rate for encodings that reorder frames, and can hold the newest picture back until the
// recording begins. Every call except level() is made on the recording's sample queue.
class RecordingWriter {
 public:
  struct Encoding {
    VideoCodec codec = VideoCodec::h264;
    int bitRate = 0;
    bool reordersFrames = false;
    bool hdr = false;

    static Encoding make(const RecordingOptions& options, bool hdr, QSize pixelSize);
    bool operator==(const Encoding&) const = default;
  };

  struct Summary {
    double duration = 0;
    int frameCount = 0;
    bool hasMicrophone = false;
    bool hasSystemAudio = false;
    RecordingTimeline timeline;
  };
  using FinishResult = std::expected<Summary, ScreenRecorderError>;

  static constexpr const char* microphoneTitle = "Pictavo Microphone";
  static constexpr const char* systemAudioTitle = "Pictavo System Audio";

  static std::expected<std::unique_ptr<RecordingWriter>, ScreenRecorderError> create(
      const std::filesystem::path& url, const RecordingOptions& options, bool recordsMicrophone,
      bool recordsSystemAudio, bool waitsForEncoder, bool holding, QSize pixelSize,
      std::optional<Encoding> encoding = std::nullopt);
  ~RecordingWriter();

  // Whether the movie is re-rendered with effects later (an intermediate: reordered, at a constant rate).
  static bool isIntermediate(const RecordingOptions& options);
  // HEVC's bit rate for the quality H.264 has at 1.
  static constexpr double hevcRateShare = 0.6;
  static int intermediateBitRate(int framesPerSecond, VideoQuality quality, double width, double height);
  // The video export's rate for the same size, frame rate and quality.
  static int exportBitRate(int framesPerSecond, VideoQuality quality, VideoCodec codec, double width,
                           double height);
  // Level 0...1 of 32-bit float or 16-bit PCM; none for other formats.
  static std::optional<float> audioLevel(const AudioBuffer& buffer);

  const std::filesystem::path& url() const { return url_; }
  QSize pixelSize() const { return pixelSize_; }
  const std::shared_ptr<RecordingLevelMeter>& level() const { return level_; }
  std::function<void(const ScreenRecorderError&)> onFailure;

  RecordingTimeline& timeline() { return timeline_; }
  bool keepsFrameRate() const { return keepsFrameRate_; }
  bool isDone() const { return isDone_; }
  bool isWriting() const { return writing_; }
  bool isHolding() const { return holding_; }
  int frameCount() const { return frameCount_; }
  void setTimesStart(bool times) { timesStart_ = times; }

  void deliver(const RecordingSample& sample);
  void appendVideo(const QImage& picture, MediaTime time);
  void appendAudio(const AudioBuffer& buffer, RecordingAudioTrack track, MediaTime time);
  void fillFrames(MediaTime upTo);
  void releaseHold(MediaTime at);
  // Completes on the calling queue.
  void finish(MediaTime at, const std::function<void(FinishResult)>& completion);
  void cancel();

  // Encoder warm-up: once per codec and process, on a throw-away movie, unless a recording is in progress.
  static void warmUp(const RecordingOptions& options, std::function<void()> completion = {});
  static bool isRecordingInProgress();
  static std::function<bool()>& skipsWarmUp();
  static std::set<VideoCodec> warmedCodecs();
  // Whether the phone capture window records; the application fills it.
  static std::function<bool()>& phoneIsRecording();

 private:
  RecordingWriter() = default;
  std::int64_t ticks(MediaTime outputTime) const;
  // Repeats the newest picture in the slots up to `upTo`; unless `waits`, only while the encoder has room.
  void repeatNewest(std::int64_t upTo, bool waits);
  bool writeFrame(std::int64_t at);
  void fail();

  std::filesystem::path url_;
  QSize pixelSize_;
  std::shared_ptr<RecordingLevelMeter> level_ = std::make_shared<RecordingLevelMeter>();
  std::unique_ptr<MovieFile> file_;
  int framesPerSecond_ = 30;
  bool hasMicrophoneTrack_ = false;
  bool hasSystemTrack_ = false;
  std::optional<std::int64_t> lastVideoTicks_;
  std::shared_ptr<MovieFile::Picture> lastPicture_;
  QImage heldFrame_;
  bool keepsFrameRate_ = false;
  bool waitsForEncoder_ = false;
  RecordingTimeline timeline_;
  bool holding_ = false;
  bool timesStart_ = true;
  int microphoneSamples_ = 0;
  int systemSamples_ = 0;
  bool isDone_ = false;
  bool writing_ = false;
  int frameCount_ = 0;
  std::optional<ScreenRecorderError> failure_;
};

}  // namespace pictavo
