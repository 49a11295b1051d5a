#include "media/export/movie_frame_cursor.h"

namespace pictavo {

std::optional<MovieReader::Frame> MovieFrameCursor::at(double seconds) {
  if (!current_ || seconds < current_->time - 1e-3 || seconds > current_->time + 2.0) {
    current_ = reader_.frame(seconds);
    ahead_.reset();
    ended_ = !current_;
    if (!current_) return std::nullopt;
  }
  while (!ended_) {
    if (!ahead_) ahead_ = reader_.nextFrame();
    if (!ahead_) {
      ended_ = true;
      break;
    }
    if (ahead_->time > seconds + slack_) break;
    current_ = std::move(ahead_);
    ahead_.reset();
  }
  return current_;
}

}  // namespace pictavo
