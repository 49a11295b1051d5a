#pragma once

#include "media/export/video_audio_mixdown.h"
#include "media/export/video_edit_composition.h"

#include <QImage>
#include <QObject>
#include <QSize>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pictavo {

class VideoSceneSource;

// The editor's player: plays an edit composition of a recording, drawing every frame through the scene source at
// the preview's size and its sound through the mix, on threads of its own. The sound's clock drives the picture;
// without sound a steady clock does. Paused, it draws the frame at its position on the process-wide queue
// "Orbeni.VideoEditor.poster". Times are output seconds. Its interface and callbacks are on the main thread.
class VideoPreviewPlayer : public QObject {
  Q_OBJECT

 public:
  struct Item {
    std::filesystem::path movie;
    std::shared_ptr<const VideoEditComposition> composition;
    std::shared_ptr<VideoSceneSource> scene;
    std::optional<std::filesystem::path> camera;  // the separate camera movie the composition places
    double framesPerSecond = 30;
    // The sound: one source a composition audio track, the gains of the edit (until setGain), and the click sound.
    std::vector<VideoAudioMixdown::TrackSource> audioSources;
    std::function<double(RecordingAudioRole)> gain;
    std::vector<float> clickSound;
  };

  explicit VideoPreviewPlayer(QObject* parent = nullptr);
  ~VideoPreviewPlayer() override;

  // Replaces the item and keeps the position (within the new length); playback stops.
  void setItem(std::optional<Item> item);
  bool hasItem() const { return item_.has_value(); }
  const std::optional<Item>& item() const { return item_; }
  // The picture is drawn to fit this many pixels.
  void setDisplaySize(QSize size);
  QSize displaySize() const { return display_; }

  // 0 while paused.
  double rate() const { return playing_ ? defaultRate_ : 0; }
  bool isPlaying() const { return playing_; }
  // The rate the next playback runs at; a running playback changes to it at once.
  void setDefaultRate(double rate);
  double defaultRate() const { return defaultRate_; }
  // The rate the item's frames are drawn at; a running playback changes to it at once.
  void setFramesPerSecond(double framesPerSecond);
  // From `from` when given, without drawing a still there first; else from the current position.
  void play(std::optional<double> from = std::nullopt);
  void pause();
  void seek(double time);
  double currentTime() const;
  // The gains the sound is mixed with from its next piece on, also while playing: nothing restarts.
  void setGain(std::function<double(RecordingAudioRole)> gain);
  // The frame duration a paused frame is blurred over (the export's); 0 draws one moment.
  void setStillFrameDuration(double seconds);
  // Draws the frame at the current position again (the renderer changed), from the frames decoded for it before;
  // while playing the next frame does.
  void redraw();

  // A drawn frame, the position every 1/30 s while playing, and the end of the item.
  std::function<void(const QImage& frame, double time)> onFrame;
  // The recorded picture behind a paused frame, upright, at most 720 pixels on its longer side.
  std::function<void(const QImage& picture)> onStillPicture;
  std::function<void(double time)> onTick;
  std::function<void()> onEnd;
  // The movie gave no picture where one was asked for.
  std::function<void()> onFailed;

  // The serial queue paused frames are drawn on, shared by every editor.
  static class DispatchQueue& posterQueue();
  // Whether this process can play sound (a PulseAudio server answers); tests without one skip the sound checks.
  static bool canPlaySound();

 private:
  struct Playback;
  void startPlayback();
  void stopPlayback();
  double clampedTime(double time) const;
  void requestStill();
  void deliverFrame(const QImage& frame, double time, std::uint64_t generation);
  void deliverStill(const QImage& frame, const QImage& picture, double time, std::uint64_t generation,
                    std::uint64_t epoch);

  std::optional<Item> item_;
  QSize display_{640, 360};
  double defaultRate_ = 1;
  bool playing_ = false;
  double position_ = 0;  // while paused
  std::shared_ptr<Playback> playback_;
  std::shared_ptr<std::atomic<std::uint64_t>> generation_;
  std::uint64_t epoch_ = 0;       // a new item or a playback: stills asked for before show nothing
  std::shared_ptr<struct PosterFrames> posterFrames_;
  std::shared_ptr<struct LiveGain> gain_;
  double stillFrameDuration_ = 0;
  class QTimer* ticker_ = nullptr;
};

}  // namespace pictavo
