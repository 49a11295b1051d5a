#include "capture/engine/recording/picture_converter.h"

#include "capture/engine/recording/yuv420_conversion.h"

#include <algorithm>

namespace pictavo {

void PictureConverter::convertRowPair(const std::uint8_t* top, const std::uint8_t* bottom, int width,
                                      std::uint8_t* yTop, std::uint8_t* yBottom, std::uint8_t* u,
                                      std::uint8_t* v) {
  using namespace Bt709VideoRange;
  for (int x = 0; x < width; ++x) {
    const int b0 = top[4 * x], g0 = top[4 * x + 1], r0 = top[4 * x + 2];
    const int b1 = bottom[4 * x], g1 = bottom[4 * x + 1], r1 = bottom[4 * x + 2];
    yTop[x] = std::uint8_t(((yr * r0 + yg * g0 + yb * b0 + half) >> shift) + 16);
    yBottom[x] = std::uint8_t(((yr * r1 + yg * g1 + yb * b1 + half) >> shift) + 16);
  }
  for (int x = 0; x < width / 2; ++x) {
    const std::uint8_t* a = top + 8 * x;
    const std::uint8_t* c = bottom + 8 * x;
    // Sums of the 2x2 block: four times the mean, taken out by two more bits of shift.
    const int b = a[0] + a[4] + c[0] + c[4];
    const int g = a[1] + a[5] + c[1] + c[5];
    const int r = a[2] + a[6] + c[2] + c[6];
    u[x] = std::uint8_t(((ur * r + ug * g + ub * b + (half << 2)) >> (shift + 2)) + 128);
    v[x] = std::uint8_t(((vr * r + vg * g + vb * b + (half << 2)) >> (shift + 2)) + 128);
  }
}

PictureConverter::PictureConverter(int threads) {
  for (int i = 1; i < std::max(threads, 1); ++i) workers_.emplace_back([this, i] { work(i); });
}

PictureConverter::~PictureConverter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  start_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void PictureConverter::work(int index) {
  std::uint64_t seen = 0;
  while (true) {
    std::function<void(int)> job;
    {
      std::unique_lock lock(mutex_);
      start_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      job = job_;
    }
    job(index);
    std::lock_guard lock(mutex_);
    if (--pending_ == 0) done_.notify_one();
  }
}

void PictureConverter::convert(const std::uint8_t* bgrx, int stride, int width, int height, const Planes& out) {
  const int pairs = height / 2;
  const int parts = int(workers_.size()) + 1;
  auto band = [=](int index) {
    for (int pair = pairs * index / parts; pair < pairs * (index + 1) / parts; ++pair) {
      const std::uint8_t* top = bgrx + std::ptrdiff_t(2 * pair) * stride;
      convertRowPair(top, top + stride, width, out.data[0] + std::ptrdiff_t(2 * pair) * out.stride[0],
                     out.data[0] + std::ptrdiff_t(2 * pair + 1) * out.stride[0],
                     out.data[1] + std::ptrdiff_t(pair) * out.stride[1],
                     out.data[2] + std::ptrdiff_t(pair) * out.stride[2]);
    }
  };
  if (workers_.empty()) return band(0);
  {
    std::lock_guard lock(mutex_);
    job_ = band;
    pending_ = int(workers_.size());
    ++generation_;
  }
  start_.notify_all();
  band(0);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return pending_ == 0; });
  job_ = nullptr;
}

}  // namespace pictavo
