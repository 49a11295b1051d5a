#pragma once

namespace pictavo {

// Where the one screen recording stands. Only `countdown` carries a value: the seconds still to count.
struct RecordingState {
  enum class Kind { idle, selecting, countdown, starting, recording, paused, finishing };
  Kind kind = Kind::idle;
  int seconds = 0;

  static RecordingState countdown(int seconds) { return {Kind::countdown, seconds}; }
  bool is(Kind k) const { return kind == k; }
  bool isLive() const { return kind == Kind::recording || kind == Kind::paused; }
  // Equal cases are equal states; two countdowns also compare their counts.
  bool operator==(const RecordingState& other) const {
    return kind == other.kind && (kind != Kind::countdown || seconds == other.seconds);
  }
};

}  // namespace pictavo
