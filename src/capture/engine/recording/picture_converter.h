#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pictavo {

// 32-bit BGRX screen pixels (the fourth byte ignored) to 8-bit 4:2:0 BT.709 video range at the same size, the
// rows split among a few threads of its own. Integer sums, sixteen pixels a step with AVX2 where the processor has
// it: several times faster than the general scaler for the one conversion every recorded frame needs.
class PictureConverter {
 public:
  struct Planes {
    std::uint8_t* data[3];
    int stride[3];
  };

  // `threads` counts the caller, which converts a share itself.
  explicit PictureConverter(int threads);
  ~PictureConverter();
  PictureConverter(const PictureConverter&) = delete;
  PictureConverter& operator=(const PictureConverter&) = delete;

  // Both sides even: the picture's rows are taken two at a time.
  static bool handles(int width, int height) { return width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0; }
  void convert(const std::uint8_t* bgrx, int stride, int width, int height, const Planes& out);

  // One pair of rows: the luma of both and the chroma of their 2x2 blocks.
  static void convertRowPair(const std::uint8_t* top, const std::uint8_t* bottom, int width, std::uint8_t* yTop,
                             std::uint8_t* yBottom, std::uint8_t* u, std::uint8_t* v);

 private:
  void work(int index);

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  std::function<void(int)> job_;
  std::uint64_t generation_ = 0;
  int pending_ = 0;
  bool stopping_ = false;
};

}  // namespace pictavo
