#pragma once

#include "media/export/video_export_error.h"
#include "media/export/video_file_info.h"
#include "media/scene/video_hdr.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QTransform>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct AVFormatContext;
struct AVFrame;

namespace pictavo {

class FrameBufferPool;

// The one FFmpeg layer of the video side: a movie file's facts, its video frames as pictures and its audio tracks as
// 48 kHz float samples. Nothing else sees FFmpeg. Every movie it reads is a history item's file: neither the file
// nor its folder is followed when it is a link, and only a regular file is read.
class MovieReader {
 public:
  // FFmpeg's input for such a file, opened here and read by FFmpeg through the descriptor's own name, so that a
  // link put in its place after the check reaches nothing; FFmpeg's status (negative: AVERROR of why not).
  static int openInput(AVFormatContext** format, const std::filesystem::path& file);

  struct Frame {
    QImage image;  // premultiplied ARGB32, rows from the top, in the stored orientation; null when `planes` holds it
    // The decoder's own picture, where the reader was asked to keep it (see keepPlanes).
    std::shared_ptr<const AVFrame> planes;
    double time = 0;  // seconds from the movie's start
    VideoColorTags tags;
    bool opaque = false;  // every pixel of `image` is, as the decoder's format has no alpha
  };

  // Fails with the reason when the file cannot be read as a movie, or `noVideo` when it has no video.
  static std::expected<std::unique_ptr<MovieReader>, VideoExportError> open(const std::filesystem::path& file);
  // A sound file (a voice sidecar): audio tracks only; it has no frames.
  static std::expected<std::unique_ptr<MovieReader>, VideoExportError> openSound(const std::filesystem::path& file);
  ~MovieReader();
  MovieReader(const MovieReader&) = delete;
  MovieReader& operator=(const MovieReader&) = delete;

  const VideoFileInfo& info() const { return info_; }
  // Rotation stored with the video track, applied to frames to show them upright.
  QTransform orientation() const { return orientation_; }
  // The text metadata ("title", "handler_name") of each audio track in order.
  const std::vector<std::vector<QString>>& audioTrackNames() const { return audioNames_; }
  int audioChannels(int track) const;
  VideoColorTags videoTags() const;

  // From here on, limited-range 8-bit 4:2:0 frames of `size` outside BT.2020 come as the decoder's planes, with no
  // picture: a movie written as it was read then skips two colour conversions. Other frames still come as pictures.
  void keepPlanes(QSize size);
  // From here on, every 8-bit 4:2:0 frame of an even size outside HDR comes as the decoder's planes, for `picture`
  // to convert on the thread that draws it: the decoder's thread only decodes, and a frame waits for its turn in a
  // third of a picture's memory.
  void keepPlanesToDraw();
  // The picture of planes handed out as `keepPlanesToDraw` gives them, in a buffer of `pool`; null when memory ran
  // out. With a region, only its pixels are made (and the rest is whatever the buffer held).
  static QImage picture(const AVFrame& planes, FrameBufferPool& pool, std::optional<QRect> region = std::nullopt);

  // Frames in decoding order. HDR frames (PQ, HLG) arrive tone-mapped into sRGB: the scene is drawn on 8-bit
  // pictures.
  std::optional<Frame> nextFrame();
  // The frame shown at `seconds` (the last one starting at or before it); later calls read on from there.
  std::optional<Frame> frame(double seconds);
  // How much later than a moment a frame may start and still be the one shown then: half a tick of the video's
  // time base, to which frame times are rounded (a thousandth of a second in Matroska puts a 30 fps movie's
  // third frame at 0.067 s, its moment at 0.0667 s).
  double frameTimeSlack() const;

  // One audio track read on demand as interleaved float samples, at 48 kHz unless asked otherwise.
  class AudioStream {
   public:
    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;
    int channels() const;
    // The next piece, valid until the next call; empty once the track has ended or could not be read further.
    std::span<const float> next();
    bool failed() const;
    // Movie seconds of the first sample of the piece `next` gave last; NaN when the track does not say.
    double time() const;
    // The frame the last piece begins at, given `counted` frames before it: there, unless its time puts it later
    // (a track that starts late, a gap, a stream sought ahead). Differences under 10 ms are the codec's rounding.
    std::int64_t placed(std::int64_t counted) const;

   private:
    friend class MovieReader;
    AudioStream();
    struct State;
    std::unique_ptr<State> d_;
  };
  // Distinct audio tracks of `file` side by side on one file handle of their own, each with the channels that
  // `channels` gives for the track's stored count; used from one thread. A packet read ahead for one track waits
  // for it, so the tracks are best read at about the same pace. One stream a track, none where the track cannot
  // be read. From `seconds` on when given: the streams start at the packet before it (their times say where).
  static std::vector<std::unique_ptr<AudioStream>> openAudio(const std::filesystem::path& file,
                                                             const std::vector<int>& tracks,
                                                             const std::function<int(int stored)>& channels,
                                                             int sampleRate = 48000, double seconds = 0);

  // Reads a whole audio track as interleaved 48 kHz float samples of `channels` channels, in pieces, from the
  // movie's start: a track that starts late or has gaps is given silence there. `sink` returns false to stop.
  // False when the track cannot be read.
  bool readAudio(int track, int channels, const std::function<bool(const float*, std::size_t frames)>& sink);

 private:
  MovieReader() = default;
  static std::expected<std::unique_ptr<MovieReader>, VideoExportError> openFile(const std::filesystem::path& file,
                                                                                bool needsVideo);
  struct State;
  std::unique_ptr<State> d_;
  VideoFileInfo info_;
  QTransform orientation_;
  std::vector<std::vector<QString>> audioNames_;
};

}  // namespace pictavo
