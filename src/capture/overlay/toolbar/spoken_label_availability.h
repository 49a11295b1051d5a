#pragma once

namespace pictavo {

// The state of "Speak After Each Shape" as the spoken-label controller computes it.
enum class SpokenLabelAvailability { on, off, needsMicrophone, microphoneDenied };

}  // namespace pictavo
