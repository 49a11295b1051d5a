#pragma once

#include "capture/store/capture_entry.h"

#include <QString>

#include <vector>

namespace pictavo {

// The inspector's detail rows for a recording; images get the inspector's own rows.
namespace LibraryRecordingDetails {

struct Row {
  QString label;
  QString value;
  friend bool operator==(const Row&, const Row&) = default;
};

// Rows in display order; a row whose fact is unknown or meaningless is left out. `pinned`: the capture is
// pinned on screen.
std::vector<Row> recordingDetails(const CaptureEntry& entry, bool pinned);

// "30", "59.9": zero or one fraction digit in the user's locale.
QString frameRate(double framesPerSecond);

}  // namespace LibraryRecordingDetails
}  // namespace pictavo
