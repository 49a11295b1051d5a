#include "media/export/movie_frame_cursor.h"

namespace pictavo {

std::optional<MovieReader::Frame> MovieFrameCursor::at(double seconds) {
  // A moment before the current frame shows an earlier one, however little before: the reader's seek would find it
  // too. Only a first frame that starts after the moment stands for it.
  const bool behind = current_ && seconds + slack_ < current_->time && !beforeFirst_;
  if (!current_ || behind || seconds > current_->time + 2.0) {
    current_ = reader_.frame(seconds);
    ahead_.reset();
    ended_ = !current_;
    if (!current_) return std::nullopt;
    beforeFirst_ = current_->time > seconds + slack_;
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
    beforeFirst_ = false;
  }
  return current_;
}

}  // namespace pictavo
