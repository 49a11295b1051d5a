#pragma once

// Writes the pictures of a phone shown on this computer into an MP4 movie (H.264 High, even canvas fixed by
// the first picture, a picture of another size letterboxed onto it), with the microphone as an AAC track, all
// on the one MediaTime clock, with pause and resume. The phone sends stills, so each picture lasts until the
// next; there is no phone sound. Pictures are encoded on the phone samples queue, never on the caller's thread.

#include "capture/engine/recording/media_time.h"
#include "capture/engine/recording/recording_models.h"
#include "phone/phone_source.h"

#include <QString>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <atomic>
#include <mutex>

namespace pictavo {

class MovieFile;
class PulseAudioCapture;
struct AudioBuffer;

class PhoneRecorder final : public PhoneSampleHandler, public std::enable_shared_from_this<PhoneRecorder> {
 public:
  using Completion = std::function<void(std::expected<RecordingResult, QString>)>;

  // Even sides no larger than the first picture's.
  static QSize canvasFor(QSize firstFrame);

  // `microphone`: a sound source name, none for no microphone.
  static std::shared_ptr<PhoneRecorder> make(std::filesystem::path file, std::optional<QString> microphone);
  ~PhoneRecorder() override;

  // Starts the wall clock and the microphone; the movie is made at the first picture.
  void start();
  // A picture arriving now.
  void appendVideo(const QImage& frame) override;
  // A picture taken at `at` on the MediaTime clock.
  void appendVideo(const QImage& frame, MediaTime at);
  void pause();
  void resume();
  bool isPaused() const;
  // Wall-clock seconds recorded, pauses left out.
  double elapsed() const;
  // Ends the movie after the last picture; the completion runs on the main thread.
  void finish(RecordingStopReason reason, Completion completion);
  // Frames written so far (for the benchmark's count).
  std::int64_t framesWritten() const;
  // No offered picture waits for the encoder.
  bool isCaughtUp() const { return waiting_ == 0; }
  // Runs `work` where pictures are encoded, after those offered so far; a test holds the encoder with it.
  static void onEncoderQueue(std::function<void()> work);

 private:
  PhoneRecorder(std::filesystem::path file, std::optional<QString> microphone);
  void write(QImage frame, MediaTime at);
  void writeMicrophone(std::shared_ptr<const AudioBuffer> buffer, MediaTime at);
  bool setUp(QSize frame, MediaTime at);

  std::filesystem::path file_;
  std::optional<QString> microphone_;
  std::unique_ptr<PulseAudioCapture> mic_;

  mutable std::mutex lock_;
  std::unique_ptr<MovieFile> movie_;
  QSize canvas_;
  MediaTime sessionStart_ = MediaTime::invalid();
  MediaTime lastVideoTime_ = MediaTime::invalid();
  std::int64_t lastTicks_ = -1;
  MediaTime pauseOffset_ = MediaTime::nanoseconds(0);
  bool paused_ = false;
  bool resumePending_ = false;
  MediaTime pausedAtTime_ = MediaTime::invalid();
  bool finished_ = false;
  bool hasMicTrack_ = false;
  bool wroteMic_ = false;
  std::int64_t nextMicSample_ = 0;
  std::int64_t frames_ = 0;
  // Pictures waiting for the encoder; more than a few means it can't keep up, and newer ones are dropped.
  std::atomic<int> waiting_ = 0;

  std::optional<MediaTime> clockStart_;
  std::optional<MediaTime> clockPausedAt_;
  MediaTime clockPaused_ = MediaTime::nanoseconds(0);
};

}  // namespace pictavo
