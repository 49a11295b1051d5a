#include "video/timeline/video_editor_media.h"

#include "media/export/movie_reader.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

VideoFrameGenerator::~VideoFrameGenerator() = default;
VideoFrameGenerator::VideoFrameGenerator(VideoFrameGenerator&&) noexcept = default;

QImage VideoFrameGenerator::image(double seconds) {
  if (lastTime_ && std::abs(*lastTime_ - seconds) <= tolerance_ && !last_.isNull()) return last_;
  const std::optional<MovieReader::Frame> frame = reader_->frame(seconds);
  if (!frame || frame->image.isNull()) return {};
  QImage upright = frame->image;
  if (!reader_->orientation().isIdentity()) upright = upright.transformed(reader_->orientation());
  last_ = upright.scaled(maximumSize_, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  lastTime_ = frame->time;
  return last_;
}

std::optional<VideoFrameGenerator> VideoEditorMedia::frameGenerator(const std::filesystem::path& url, bool isHDR,
                                                                    double width, double height, double tolerance) {
  // The reader tone-maps HDR frames at decode, so the flag needs nothing more here.
  (void)isHDR;
  auto reader = MovieReader::open(url);
  if (!reader) return std::nullopt;
  VideoFrameGenerator generator;
  generator.reader_ = std::move(*reader);
  const double maxWidth = std::max(height >= 1 ? 96 * width / height : 96 * width, 16.0);
  generator.maximumSize_ = QSize(int(std::lround(maxWidth)), 96);
  generator.tolerance_ = tolerance;
  return generator;
}

std::vector<QImage> VideoEditorMedia::frames(const std::filesystem::path& url, int count, bool isHDR, double duration,
                                             double width, double height, std::stop_token stop) {
  std::vector<QImage> result;
  if (!(duration > 0) || count <= 0) return result;
  std::optional<VideoFrameGenerator> generator =
      frameGenerator(url, isHDR, width, height, duration / count * 0.5);
  if (!generator) return result;
  for (int i = 0; i < count; ++i) {
    if (stop.stop_requested()) return result;
    QImage image = generator->image((i + 0.5) * duration / count);
    if (!image.isNull()) result.push_back(std::move(image));
  }
  return result;
}

std::optional<std::vector<float>> VideoEditorMedia::waveform(const std::filesystem::path& url, int track, int count,
                                                             double duration, std::stop_token stop) {
  if (stop.stop_requested() || track < 0 || !(duration > 0) || count <= 0) return std::nullopt;
  auto reader = MovieReader::open(url);
  if (!reader) reader = MovieReader::openSound(url);
  if (!reader || track >= int((*reader)->audioTrackNames().size())) return std::nullopt;
  // Levels are counted in samples of 8 kHz; the reader delivers 48 kHz, six samples to one.
  constexpr std::int64_t decimation = 48000 / 8000;
  std::vector<float> levels(std::size_t(count), 0.0f);
  const double perLevel = std::max(duration * 8000 / count, 1.0);
  const std::int64_t last = count - 1;
  std::int64_t position = 0;
  const bool read = (*reader)->readAudio(track, 1, [&](const float* samples, std::size_t frames) {
    if (stop.stop_requested()) return false;
    for (std::size_t j = 0; j < frames; ++j, ++position) {
      const auto index = std::clamp<std::int64_t>(std::int64_t(double(position / decimation) / perLevel), 0, last);
      levels[std::size_t(index)] = std::max(levels[std::size_t(index)], std::abs(samples[j]));
    }
    return true;
  });
  if (!read || stop.stop_requested()) return std::nullopt;
  const float peak = std::max(0.05f, *std::ranges::max_element(levels));
  for (float& level : levels) level = std::min(level / peak, 1.0f);
  return levels;
}

}  // namespace pictavo
