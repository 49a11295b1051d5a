#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <vector>

namespace pictavo {

// Joins single-image GIFs into one looping GIF89a without touching their pixels: each frame keeps its own
// palette as a local colour table and its compressed data byte for byte.
class GIFAssembler {
 public:
  using Bytes = std::vector<std::uint8_t>;

  struct Frame {
    Bytes gif;
    int width = 0;
    int height = 0;
  };

  // A single-image GIF that cannot be taken apart.
  struct Malformed {};

  const Bytes& data() const { return data_; }
  bool started() const { return started_; }

  // The header, the logical screen (low 16 bits of each side) and the loop-forever block.
  void start(int width, int height);
  // The frame's control block with `delay` (hundredths of a second, clamped to 0...65535), its descriptor, colour
  // table and image data. Appends nothing when the GIF is malformed.
  std::expected<void, Malformed> add(const Bytes& gif, int delay);
  // The file: the data so far and the trailer.
  Bytes finished() const;

  // The index just past the terminator of the data sub-blocks starting at `start`.
  static std::expected<std::size_t, Malformed> skipSubBlocks(std::size_t start, const Bytes& bytes);

 private:
  Bytes data_;
  bool started_ = false;
};

}  // namespace pictavo
