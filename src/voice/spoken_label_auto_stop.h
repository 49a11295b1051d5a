#pragma once

namespace pictavo {

// Decides from loudness alone when a spoken label has been said: keep listening, finish after the speaker
// falls silent (or talks too long), or give up when nothing was said. Levels are 0 (-60 dBFS) to 1.
struct SpokenLabelAutoStop {
  enum class Decision { keep, finish, giveUp };

  double noiseFloor = 0.15;
  double elapsed = 0;
  double speech = 0;
  double silence = 0;  // since the last speech or the last change of the recognised words
  double quiet = 0;    // since the last speech
  bool heardWords = false;

  // Durations add up from chunks such as 0.1 s that binary fractions only approach: a sum within this of a
  // limit has reached it, so a decision never comes one chunk late.
  static constexpr double slack = 1e-6;

  bool hasHeard() const { return heardWords || speech >= 0.2 - slack; }
  Decision update(double level, double seconds);

  bool operator==(const SpokenLabelAutoStop&) const = default;
};

}  // namespace pictavo
