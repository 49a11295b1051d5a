#include "media/export/video_bubble_frames.h"

#include "media/export/movie_reader.h"

#include <cmath>

namespace pictavo {

std::unique_ptr<VideoBubbleFrames> VideoBubbleFrames::open(const std::filesystem::path& camera) {
  auto reader = MovieReader::open(camera);
  if (!reader) return nullptr;
  std::unique_ptr<VideoBubbleFrames> frames(new VideoBubbleFrames);
  frames->end_ = (*reader)->info().duration;
  frames->reader_ = std::move(*reader);
  return frames;
}

VideoBubbleFrames::~VideoBubbleFrames() = default;

void VideoBubbleFrames::cancel() { ++generation_; }

std::optional<QImage> VideoBubbleFrames::image(double seconds) {
  if (!std::isfinite(seconds)) return std::nullopt;
  const double at = std::round(seconds * 6000) / 6000;
  if (at < start_ || at > end_) return std::nullopt;
  const std::uint64_t asked = generation_;
  std::lock_guard guard(lock_);
  if (generation_ != asked) return std::nullopt;
  auto frame = reader_->frame(at + tolerance);
  if (!frame || frame->image.isNull()) return std::nullopt;
  QImage picture = frame->image;
  if (!reader_->orientation().isIdentity()) picture = picture.transformed(reader_->orientation());
  if (picture.width() > largestSide || picture.height() > largestSide)
    picture = picture.scaled(largestSide, largestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return picture;
}

}  // namespace pictavo
