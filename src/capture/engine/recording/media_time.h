#pragma once

#include <compare>
#include <cstdint>

namespace pictavo {

// A time on the recording clock (CLOCK_MONOTONIC) or on a movie's timeline, in nanoseconds, or the invalid
// time. Every sample of a recording carries one; arithmetic is exact.
class MediaTime {
 public:
  constexpr MediaTime() = default;
  static constexpr MediaTime nanoseconds(std::int64_t ns) { return MediaTime(ns); }
  static constexpr MediaTime milliseconds(std::int64_t ms) { return MediaTime(ms * 1'000'000); }
  static constexpr MediaTime seconds(double s) { return MediaTime(static_cast<std::int64_t>(s * 1e9)); }
  static constexpr MediaTime invalid() {
    MediaTime t;
    t.valid_ = false;
    return t;
  }
  // The current time of the monotonic clock that screen grabs and audio timestamps share.
  static MediaTime now();

  constexpr bool isValid() const { return valid_; }
  constexpr std::int64_t ns() const { return ns_; }
  constexpr double seconds() const { return static_cast<double>(ns_) / 1e9; }

  constexpr MediaTime operator+(MediaTime other) const { return MediaTime(ns_ + other.ns_, valid_ && other.valid_); }
  constexpr MediaTime operator-(MediaTime other) const { return MediaTime(ns_ - other.ns_, valid_ && other.valid_); }
  constexpr MediaTime& operator+=(MediaTime other) { return *this = *this + other; }
  constexpr bool operator==(const MediaTime&) const = default;
  constexpr std::strong_ordering operator<=>(const MediaTime& other) const {
    if (valid_ != other.valid_) return valid_ <=> other.valid_;
    return ns_ <=> other.ns_;
  }

 private:
  constexpr explicit MediaTime(std::int64_t ns, bool valid = true) : ns_(ns), valid_(valid) {}
  std::int64_t ns_ = 0;
  bool valid_ = true;
};

}  // namespace pictavo
