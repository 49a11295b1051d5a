#pragma once

namespace pictavo {

// The GIF writer of the export runs, the history's GIF of a recording and the share renders' progress pill.
void installVideoExport();

}  // namespace pictavo
