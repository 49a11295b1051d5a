#pragma once

#include "annotate/spoken_label_canvas.h"

#include <QString>

namespace pictavo {

// How every "Speak After Each Shape" button shows the controller's state: one table for the editor's and the
// screenshot toolbar's.
struct SpokenLabelLook {
  QString symbol;           // "mic.fill" on, "mic.slash" off, else "mic"
  bool accent = false;      // tinted with the accent: on
  bool warningDot = false;  // on, yet a shape cannot listen: no microphone, no recogniser
  QString toolTip;
  QString value;  // for a screen reader: "On", "Off" or "Unavailable"

  static SpokenLabelLook of(SpokenLabelAvailability availability);
  // What a shape says, and the button, when no recogniser serves the user's language.
  static QString noSpeechModelText();
};

}  // namespace pictavo
