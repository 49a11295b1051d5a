#pragma once

#include "media/export/movie_reader.h"

#include <optional>

namespace pictavo {

// The frame shown at each of a rising series of moments, read straight on through the movie: a seek only when
// a moment lies behind the current frame or far ahead of it, so every frame is decoded about once.
class MovieFrameCursor {
 public:
  explicit MovieFrameCursor(MovieReader& reader) : reader_(reader), slack_(reader.frameTimeSlack()) {}

  std::optional<MovieReader::Frame> at(double seconds);

 private:
  MovieReader& reader_;
  double slack_;  // the reader's, so that a moment shows the frame the reader's own seek finds for it
  std::optional<MovieReader::Frame> current_, ahead_;
  bool ended_ = false;
  bool beforeFirst_ = false;  // the current frame is the movie's first and starts after the moment asked for
};

}  // namespace pictavo
