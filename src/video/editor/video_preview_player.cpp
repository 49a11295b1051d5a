#include "video/editor/video_preview_player.h"

#include "media/export/audio_filter_graph.h"
#include "media/export/movie_frame_cursor.h"
#include "media/export/movie_reader.h"
#include "media/export/video_scene_source.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/thread_reaper.h"
#include "video/inspector/video_inspector.h"

#include <QPointer>
#include <QTimer>

#include <pulse/simple.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <thread>

namespace pictavo {

// Movie readers of the paused frames, one per movie, and the frames of the last paused moment, used only on the
// poster queue. Each reader reads on through its movie where it can (a step of a frame decodes one frame) and seeks
// only back or far ahead.
struct PosterFrames {
  struct Opened {
    std::unique_ptr<MovieReader> reader;
    std::unique_ptr<MovieFrameCursor> cursor;
  };
  std::map<std::filesystem::path, Opened> readers;
  static Opened open(const std::filesystem::path& movie) {
    Opened opened;
    if (auto reader = MovieReader::open(movie)) {
      opened.reader = std::move(*reader);
      opened.cursor = std::make_unique<MovieFrameCursor>(*opened.reader);
    }
    return opened;
  }
  MovieFrameCursor* frames(const std::filesystem::path& movie) {
    Opened& slot = readers[movie];
    if (!slot.reader) slot = open(movie);
    return slot.cursor.get();
  }

  // What a paused frame is drawn from. A new look at the same moment only draws the scene again: a frame decoded
  // anew can cost a run from the key frame.
  struct Moment {
    std::filesystem::path movie;
    double source = 0;
    std::optional<std::filesystem::path> camera;
    std::optional<double> cameraTime;
    QSize display;
    bool operator==(const Moment&) const = default;
  };
  struct Kept {
    Moment moment;
    QImage recorded;
    std::optional<QImage> camera;
    QImage picture;  // the still, upright and at most 720 pixels on its longer side
    VideoSceneRenderer::FrameAlpha alpha = VideoSceneRenderer::FrameAlpha::unknown;
  };
  std::optional<Kept> kept;

  // A playback borrows its movie's reader, which sits at the frame the playback starts from (a reader of its own
  // would first decode from the key frame before it, up to seconds of frames), and gives it back where it stopped,
  // at the frame the next still shows.
  Opened lend(const std::filesystem::path& movie) {
    const auto found = readers.find(movie);
    if (found == readers.end()) return {};
    Opened lent = std::move(found->second);
    readers.erase(found);
    return lent;
  }
  void giveBack(const std::filesystem::path& movie, Opened opened) {
    if (opened.cursor && !readers.contains(movie)) readers.emplace(movie, std::move(opened));
  }
};

// The gains the playing mix reads for every piece; the interface thread replaces them.
struct LiveGain {
  std::mutex lock;
  std::function<double(RecordingAudioRole)> gain;
  double operator()(RecordingAudioRole role) {
    std::lock_guard guard(lock);
    return gain ? gain(role) : 1.0;
  }
};

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr int soundRate = 48000;
constexpr std::size_t soundPiece = 1024;  // about 21 ms a write

pa_simple* openSoundStream() {
  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_FLOAT32LE;
  spec.channels = 2;
  spec.rate = soundRate;
  pa_buffer_attr buffer{};
  buffer.maxlength = std::uint32_t(-1);
  buffer.tlength = std::uint32_t(soundRate / 10 * 2 * sizeof(float));  // 100 ms: quick to stop, safe from gaps
  buffer.prebuf = std::uint32_t(-1);
  buffer.minreq = std::uint32_t(-1);
  buffer.fragsize = std::uint32_t(-1);
  int error = 0;
  return pa_simple_new(nullptr, "Pictavo", PA_STREAM_PLAYBACK, nullptr, "Preview", &spec, nullptr, &buffer, &error);
}

}  // namespace

// One run of playback: a picture thread and, when the sound plays, a sound thread whose played samples are the
// clock.
struct VideoPreviewPlayer::Playback {
  VideoPreviewPlayer::Item item;
  std::shared_ptr<LiveGain> gain;
  double start = 0;  // output seconds
  double rate = 1;
  QSize display;
  // The steady clock's start, in nanoseconds of the steady clock; set again when the sound gives up.
  std::atomic<std::int64_t> began{SteadyClock::now().time_since_epoch().count()};
  // While the sound gets ready the picture holds still; once it plays its samples are the clock.
  std::atomic<bool> soundPending{false};
  std::atomic<bool> soundDrives{false};
  std::atomic<double> soundPlayed{0};  // seconds of the stream heard so far
  std::atomic<bool> stopping{false};
  std::mutex lock;
  std::condition_variable wake;
  std::thread picture;
  std::thread sound;
  // The movie's frames, lent by the poster queue before the picture starts and handed back to it once it ended;
  // guarded by `lock`.
  std::optional<PosterFrames::Opened> lent;
  bool pictureEnded = false;

  void receiveLent(PosterFrames::Opened frames) {
    {
      std::lock_guard guard(lock);
      lent = std::move(frames);
    }
    wake.notify_all();
  }
  // On the picture thread; the lend is the poster queue's next task but a still being drawn.
  PosterFrames::Opened takeLent() {
    std::unique_lock guard(lock);
    wake.wait(guard, [this] { return lent.has_value(); });
    PosterFrames::Opened frames = std::move(*lent);
    lent.reset();
    return frames;
  }
  void endPicture(PosterFrames::Opened frames) {
    {
      std::lock_guard guard(lock);
      lent = std::move(frames);
      pictureEnded = true;
    }
    wake.notify_all();
  }
  // On the poster queue, which holds stills asked for after the stop until the frames are back.
  PosterFrames::Opened awaitPictureEnd() {
    std::unique_lock guard(lock);
    wake.wait(guard, [this] { return pictureEnded; });
    PosterFrames::Opened frames = lent ? std::move(*lent) : PosterFrames::Opened{};
    lent.reset();
    return frames;
  }

  double now() const {
    if (soundDrives) return start + soundPlayed * rate;
    if (soundPending) return start;
    const auto since = SteadyClock::now().time_since_epoch().count() - began.load();
    return start + double(since) / 1e9 * rate;
  }

  // Asks both threads to end; they may be in a decode, a render or a sound server call and end after it.
  void stop() {
    {
      std::lock_guard guard(lock);
      stopping = true;
    }
    wake.notify_all();
  }

  void join() {
    if (picture.joinable()) picture.join();
    if (sound.joinable()) sound.join();
  }

  // Waits about `seconds` of output time; false once stopping.
  bool waitFor(double seconds) {
    std::unique_lock guard(lock);
    const auto span = std::chrono::duration<double>(std::clamp(seconds / rate, 0.001, 0.1));
    wake.wait_for(guard, span, [this] { return stopping.load(); });
    return !stopping;
  }

  // Plays the sound; when it cannot, the steady clock takes over from the playback's start.
  void runSound() {
    playSound();
    if (!soundDrives) {
      began = SteadyClock::now().time_since_epoch().count();
      soundPending = false;
    }
  }

  void playSound() {
    // Away from the recorded speed the sound keeps its pitch through atempo.
    std::unique_ptr<AudioFilterGraph> tempo;
    if (std::abs(rate - 1) > 1e-6) {
      char option[32] = "tempo=";
      const auto written = std::to_chars(option + 6, option + sizeof option - 1, rate);
      *written.ptr = 0;
      tempo = std::make_unique<AudioFilterGraph>();
      if (!tempo->open("atempo", option, 2)) return;
    }
    pa_simple* stream = openSoundStream();
    if (!stream) return;
    VideoAudioMixdown::Inputs inputs;
    inputs.composition = item.composition.get();
    inputs.sources = item.audioSources;
    inputs.gain = [gain = gain](RecordingAudioRole role) { return (*gain)(role); };
    inputs.liveGains = true;
    inputs.clickSound = item.clickSound;
    inputs.cancelled = [this] { return stopping.load(); };
    inputs.start = std::int64_t(std::llround(start * soundRate));
    VideoAudioMixdown::Stream mix(inputs);
    std::int64_t written = 0;
    const std::vector<float> silence(soundPiece * 2, 0.f);
    std::vector<float> tempoed;
    while (!stopping) {
      std::optional<std::vector<float>> piece = mix.next(soundPiece);
      const std::vector<float>* samples = piece && !piece->empty() ? &*piece : &silence;
      if (tempo) {
        tempoed.clear();
        if (!tempo->push(samples->data(), int(samples->size() / 2)) || !tempo->pull(tempoed)) break;
        if (tempoed.empty()) continue;
        samples = &tempoed;
      }
      int error = 0;
      if (pa_simple_write(stream, samples->data(), samples->size() * sizeof(float), &error) < 0) break;
      written += std::int64_t(samples->size() / 2);
      const pa_usec_t latency = pa_simple_get_latency(stream, &error);
      soundPlayed = std::max(0.0, double(written) / soundRate - double(latency) / 1e6);
      soundDrives = true;
    }
    int error = 0;
    pa_simple_flush(stream, &error);
    pa_simple_free(stream);
  }
};

namespace {

// The threads of stopped playbacks are joined there; the process's end waits for the last ones, but not for a
// sound stream whose teardown never returns.
ThreadReaper& playbackReaper() {
  static ThreadReaper reaper(std::chrono::seconds(3));
  return reaper;
}

}  // namespace

VideoPreviewPlayer::VideoPreviewPlayer(QObject* parent)
    : QObject(parent),
      generation_(std::make_shared<std::atomic<std::uint64_t>>(0)),
      posterFrames_(std::make_shared<PosterFrames>()),
      gain_(std::make_shared<LiveGain>()) {
  ticker_ = new QTimer(this);
  ticker_->setInterval(1000 / 30);
  connect(ticker_, &QTimer::timeout, this, [this] {
    if (playing_ && onTick) onTick(currentTime());
  });
}

VideoPreviewPlayer::~VideoPreviewPlayer() {
  ++*generation_;
  stopPlayback();
  // The readers and kept frames go on the queue that uses them.
  posterQueue().async([frames = std::move(posterFrames_)]() mutable { frames.reset(); });
}

DispatchQueue& VideoPreviewPlayer::posterQueue() {
  static DispatchQueue queue(QStringLiteral("Orbeni.VideoEditor.poster"));
  return queue;
}

bool VideoPreviewPlayer::canPlaySound() {
  pa_simple* stream = openSoundStream();
  if (!stream) return false;
  pa_simple_free(stream);
  return true;
}

void VideoPreviewPlayer::setItem(std::optional<Item> item) {
  const bool wasPlaying = playing_;
  const double at = currentTime();
  stopPlayback();
  playing_ = false;
  item_ = std::move(item);
  if (item_) setGain(item_->gain);
  ++epoch_;
  position_ = item_ ? std::clamp(at, 0.0, item_->composition->duration()) : 0;
  ++*generation_;
  if (wasPlaying && item_) return play();
  requestStill();
}

void VideoPreviewPlayer::setGain(std::function<double(RecordingAudioRole)> gain) {
  std::lock_guard guard(gain_->lock);
  gain_->gain = std::move(gain);
}

void VideoPreviewPlayer::setStillFrameDuration(double seconds) {
  seconds = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
  if (seconds == stillFrameDuration_) return;
  stillFrameDuration_ = seconds;
  redraw();
}

void VideoPreviewPlayer::setDisplaySize(QSize size) {
  size = size.expandedTo(QSize(1, 1));
  if (size == display_) return;
  display_ = size;
  redraw();
}

void VideoPreviewPlayer::setDefaultRate(double rate) {
  defaultRate_ = std::clamp(rate, 0.25, 4.0);
  if (!playing_) return;
  position_ = currentTime();
  stopPlayback();
  startPlayback();
}

void VideoPreviewPlayer::setFramesPerSecond(double framesPerSecond) {
  if (!item_ || item_->framesPerSecond == framesPerSecond) return;
  item_->framesPerSecond = framesPerSecond;
  if (!playing_) return;
  position_ = currentTime();
  stopPlayback();
  startPlayback();
}

void VideoPreviewPlayer::play(std::optional<double> from) {
  if (!item_ || playing_) return;
  if (from) position_ = clampedTime(*from);
  playing_ = true;
  startPlayback();
  ticker_->start();
}

void VideoPreviewPlayer::pause() {
  if (!playing_) return;
  position_ = currentTime();
  playing_ = false;
  ticker_->stop();
  stopPlayback();
  ++*generation_;
}

double VideoPreviewPlayer::clampedTime(double time) const {
  const double length = item_ ? item_->composition->duration() : 0;
  return std::clamp(std::isfinite(time) ? time : 0.0, 0.0, length);
}

void VideoPreviewPlayer::seek(double time) {
  position_ = clampedTime(time);
  ++*generation_;
  if (playing_) {
    stopPlayback();
    startPlayback();
    return;
  }
  requestStill();
}

double VideoPreviewPlayer::currentTime() const {
  if (!playing_ || !playback_) return position_;
  const double length = item_ ? item_->composition->duration() : 0;
  return std::clamp(playback_->now(), 0.0, length);
}

void VideoPreviewPlayer::redraw() {
  if (!playing_) requestStill();
}

void VideoPreviewPlayer::startPlayback() {
  if (!item_) return;
  ++*generation_;
  ++epoch_;
  auto playback = std::make_shared<Playback>();
  playback->item = *item_;
  playback->gain = gain_;
  playback->start = position_;
  playback->rate = defaultRate_;
  playback->display = display_;
  playback->soundPending = !playback->item.audioSources.empty() || !playback->item.clickSound.empty();
  playback->began = SteadyClock::now().time_since_epoch().count();
  const std::uint64_t generation = *generation_;
  QPointer<VideoPreviewPlayer> self(this);
  Playback* run = playback.get();
  playback->sound = std::thread([run] { run->runSound(); });
  posterQueue().async([posters = posterFrames_, playback] { playback->receiveLent(posters->lend(playback->item.movie)); });
  playback->picture = std::thread([run, self, generation] {
    struct Returned {
      Playback* run;
      PosterFrames::Opened frames;
      ~Returned() { run->endPicture(std::move(frames)); }
    } returned{run, run->takeLent()};
    if (!returned.frames.cursor) returned.frames = PosterFrames::open(run->item.movie);
    if (!returned.frames.cursor) return;
    MovieFrameCursor& frames = *returned.frames.cursor;
    const VideoEditComposition& composition = *run->item.composition;
    const double length = composition.duration();
    const double step = 1.0 / std::clamp(run->item.framesPerSecond * run->rate, 1.0, 60.0) * run->rate;
    std::unique_ptr<MovieReader> cameraReader;
    if (run->item.camera)
      if (auto camera = MovieReader::open(*run->item.camera)) cameraReader = std::move(*camera);
    std::optional<MovieFrameCursor> cameraFrames;
    if (cameraReader) cameraFrames.emplace(*cameraReader);
    while (!run->stopping) {
      const double out = run->now();
      const std::optional<double> source = out < length ? composition.sourceTime(out) : std::nullopt;
      if (!source) {
        MainQueue::async([self, generation] {
          if (self && *self->generation_ == generation) {
            self->position_ = self->item_ ? self->item_->composition->duration() : 0;
            self->playing_ = false;
            self->ticker_->stop();
            self->stopPlayback();
            if (self->onEnd) self->onEnd();
          }
        });
        return;
      }
      const std::optional<MovieReader::Frame> shown = frames.at(*source);
      if (shown) {
        std::optional<QImage> camera;
        if (cameraFrames)
          if (const auto at = composition.cameraTime(out))
            if (auto cameraFrame = cameraFrames->at(*at)) camera = std::move(cameraFrame->image);
        QImage frame = run->item.scene->preview(shown->image, camera, out, run->display,
                                                VideoSceneRenderer::alphaOf(shown->opaque));
        MainQueue::async([self, frame = std::move(frame), out, generation] {
          if (self) self->deliverFrame(frame, out, generation);
        });
      }
      const double due = out + step;
      if (!run->waitFor(due - run->now())) return;
    }
  });
  playback_ = std::move(playback);
}

void VideoPreviewPlayer::stopPlayback() {
  if (!playback_) return;
  std::shared_ptr<Playback> playback = std::move(playback_);
  playback->stop();
  posterQueue().async([posters = posterFrames_, playback] {
    posters->giveBack(playback->item.movie, playback->awaitPictureEnd());
  });
  // Late frames of the stopped playback are dropped by their generation; nothing here waits for its threads.
  playbackReaper().add([playback] { playback->join(); });
}

void VideoPreviewPlayer::requestStill() {
  if (!item_) return;
  const std::uint64_t generation = ++*generation_;
  QPointer<VideoPreviewPlayer> self(this);
  posterQueue().async([posters = posterFrames_, item = *item_, time = position_, display = display_, generation,
                       epoch = epoch_, current = generation_, self, shutter = stillFrameDuration_] {
    // A newer request replaces this one before it starts; one that comes while it draws drops its result.
    if (*current != generation) return;
    const auto failed = [&] {
      MainQueue::async([self, generation] {
        if (self && *self->generation_ == generation && self->onFailed) self->onFailed();
      });
    };
    MovieFrameCursor* frames = posters->frames(item.movie);
    if (!frames) return failed();
    const std::optional<double> source = item.composition->sourceTime(time).or_else([&] {
      return item.composition->sourceTime(std::max(0.0, item.composition->duration() - 1e-3));
    });
    if (!source) return;
    const std::optional<double> cameraTime = item.camera ? item.composition->cameraTime(time) : std::nullopt;
    const PosterFrames::Moment moment{item.movie, *source, item.camera, cameraTime, display};
    if (!posters->kept || posters->kept->moment != moment) {
      posters->kept.reset();
      std::optional<MovieReader::Frame> recorded = frames->at(*source);
      if (!recorded) return failed();
      PosterFrames::Kept kept{moment, std::move(recorded->image), std::nullopt, {},
                              VideoSceneRenderer::alphaOf(recorded->opaque)};
      if (cameraTime)
        if (MovieFrameCursor* cameraFrames = posters->frames(*item.camera))
          if (auto cameraFrame = cameraFrames->at(*cameraTime)) kept.camera = std::move(cameraFrame->image);
      kept.picture = item.scene->oriented(kept.recorded);
      kept.picture = VideoPadPicture::scaled(kept.picture);
      posters->kept = std::move(kept);
    }
    QImage frame = item.scene->preview(posters->kept->recorded, posters->kept->camera, time, display, shutter,
                                       VideoSceneRenderer::defaultSampleLimit, posters->kept->alpha);
    QImage picture = posters->kept->picture;
    MainQueue::async([self, frame = std::move(frame), picture = std::move(picture), time, generation, epoch] {
      if (self) self->deliverStill(frame, picture, time, generation, epoch);
    });
  });
}

void VideoPreviewPlayer::deliverStill(const QImage& frame, const QImage& picture, double time,
                                      std::uint64_t generation, std::uint64_t epoch) {
  // Only the newest request's still is shown: an older one would show a moment or look the editor has left.
  if (epoch != epoch_ || playing_ || generation != *generation_) return;
  if (onStillPicture) onStillPicture(picture);
  if (onFrame) onFrame(frame, time);
}

void VideoPreviewPlayer::deliverFrame(const QImage& frame, double time, std::uint64_t generation) {
  if (*generation_ != generation || !onFrame) return;
  onFrame(frame, time);
}

}  // namespace pictavo
