#pragma once

#include "media/export/movie_reader.h"

#include <optional>

namespace pictavo {

// The frame shown at each of a rising series of moments, read straight on through the movie: a seek only when
// a moment lies behind the current frame or far ahead of it, so every frame is decoded about once.
class MovieFrameCursor {
 public:
  explicit MovieFrameCursor(MovieReader& reader) : reader_(reader) {}

  std::optional<MovieReader::Frame> at(double seconds);

 private:
  MovieReader& reader_;
  std::optional<MovieReader::Frame> current_, ahead_;
  bool ended_ = false;
};

}  // namespace pictavo
