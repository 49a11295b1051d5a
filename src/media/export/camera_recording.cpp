#include "media/export/camera_recording.h"

#include "capture/engine/recording/events/recording_events.h"
#include "media/export/movie_reader.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cmath>

namespace pictavo {

std::optional<CameraRecording> CameraRecording::lookUp(const std::filesystem::path& recording,
                                                       const RecordingEvents* events) {
  if (!events || !events->camera || events->inVideo.camera) return std::nullopt;
  const std::filesystem::path named = events->camera->file.toStdString();
  const auto name = named.filename();
  // A name that leads out of the recording's folder, or to the folder itself, is no camera file.
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  const auto file = recording.parent_path() / name;
  AVFormatContext* format = nullptr;
  if (MovieReader::openInput(&format, file) < 0) return std::nullopt;
  std::optional<CameraRecording> found;
  if (avformat_find_stream_info(format, nullptr) >= 0) {
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index >= 0) {
      const AVStream* stream = format->streams[index];
      const double base = av_q2d(stream->time_base);
      // A leading gap of the track shows as its start time; the picture begins there.
      const double start = stream->start_time != AV_NOPTS_VALUE ? std::max(0.0, double(stream->start_time) * base) : 0;
      double length = stream->duration != AV_NOPTS_VALUE ? double(stream->duration) * base : 0;
      if (!(length > 0) && format->duration > 0) length = double(format->duration) / AV_TIME_BASE - start;
      if (std::isfinite(start) && std::isfinite(length) && length > 0) found = CameraRecording{file, start, length};
    }
  }
  avformat_close_input(&format);
  return found;
}

}  // namespace pictavo
