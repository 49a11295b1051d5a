#pragma once

#include "annotate/spoken_label_canvas.h"

#include <QString>

namespace pictavo {

// How every "Speak After Each Shape" button shows the controller's state: one table for the editor's and the
// screenshot toolbar's.
struct SpokenLabelLook {
  QString symbol;           // "mic.fill" on, "mic.slash" off, else "mic"
  bool accent = false;      // tinted with the accent: on
  bool warningDot = false;  // the microphone is missing
  QString toolTip;
  QString value;  // for a screen reader: "On" or "Off"

  static SpokenLabelLook of(SpokenLabelAvailability availability);
};

}  // namespace pictavo
