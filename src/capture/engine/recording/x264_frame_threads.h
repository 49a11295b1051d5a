#pragma once

#include <QSize>

namespace pictavo {

// Frame threads for libx264 at a picture size, or 0 for the library's own count (1.5 a core), for recordings and
// exports alike. Pictures reach the encoder unevenly (a motion-blurred frame of an export takes several times an
// ordinary one, a recording's grab comes late on a busy machine), and on a few cores shared with other work the
// library's count idles behind a late frame; up to four a core keep it fed. Each frame thread holds about ten bytes
// a pixel, so their pictures stay within about a gigabyte (twelve threads at 4K); where that allows no more than the
// library's count, it keeps it.
int x264FrameThreads(QSize size);

}  // namespace pictavo
