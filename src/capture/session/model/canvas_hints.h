#pragma once

#include "foundation/actions/capture_mode.h"

#include <QList>
#include <QString>

namespace pictavo {

// One entry of the overlay's key-hint strip: a plain text, a key with its label, or a separator.
struct CanvasHintItem {
  enum class Kind { text, key, separator };
  Kind kind = Kind::text;
  QString key;
  QString label;
  bool operator==(const CanvasHintItem&) const = default;
};

// What the hints depend on.
struct CanvasHintState {
  bool editingText = false;
  bool insertsImage = false;
  bool isSelectionLocked = false;
  CaptureMode mode = CaptureMode::area;
  bool autoBeautifies = false;        // a finished capture of this kind gets the default beautify style
  bool highlighterSnapsToText = false;  // the highlighter is chosen and snaps to text
  bool copyTextAtOnce = false;
  bool captureOnRelease = false;
  bool picksWindows = true;  // a click picks a window (the desktop lists them)
};

// The hint items for a state, localised; the first matching row of the hint table applies.
QList<CanvasHintItem> canvasHints(const CanvasHintState& state);

}  // namespace pictavo
