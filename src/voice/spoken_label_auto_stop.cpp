#include "voice/spoken_label_auto_stop.h"

#include <algorithm>

namespace pictavo {

SpokenLabelAutoStop::Decision SpokenLabelAutoStop::update(double level, double seconds) {
  elapsed += seconds;
  const bool isSpeech = level >= std::max(noiseFloor + 0.15, 0.3);
  if (isSpeech) {
    speech += seconds;
    silence = 0;
    quiet = 0;
  } else {
    silence += seconds;
    quiet += seconds;
    // The floor follows quiet chunks only, falling fast and rising slowly.
    noiseFloor = level < noiseFloor ? (noiseFloor + level) / 2 : 0.95 * noiseFloor + 0.05 * level;
  }
  if (!hasHeard()) return elapsed >= 5 - slack ? Decision::giveUp : Decision::keep;
  if (elapsed >= 30 - slack) return Decision::finish;
  return !isSpeech && silence >= 1.2 - slack ? Decision::finish : Decision::keep;
}

}  // namespace pictavo
