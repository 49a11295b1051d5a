#pragma once

namespace pictavo {

// Which moments of an edited video become GIF frames and how long each shows. A GIF plays at most 30 frames a
// second and covers at most the first 30 s.
struct GIFFramePlan {
  static constexpr double maximumDuration = 30;
  static constexpr int maximumFramesPerSecond = 30;

  int framesPerSecond = 1;
  int frameCount = 1;
  double outputDuration = 0;

  static GIFFramePlan make(double outputDuration, int requestedFramesPerSecond);

  // Output seconds of frame i, never at or past the end.
  double outputTime(int index) const;
  // Hundredths of a second, rounded so that the first k frames last R(k x 100 / fps) and nothing drifts.
  int delay(int index) const;

  // Encoders in flight for a machine of `processors` cores.
  static int encodingWorkers(int processors);
};

}  // namespace pictavo
