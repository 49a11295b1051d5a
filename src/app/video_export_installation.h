#pragma once

namespace pictavo {

// The GIF writer of the export runs and the history's GIF of a recording.
void installVideoExport();

}  // namespace pictavo
