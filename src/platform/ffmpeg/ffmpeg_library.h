#pragma once

#include <cstdarg>

namespace pictavo::ffmpeg {

// FFmpeg's own messages (of every library and codec in the process) at `level` and above go to `handler` from the
// moment FFmpeg is opened, or at once where it is open already. Setting it never opens FFmpeg.
using LogHandler = void (*)(void* context, int level, const char* format, va_list arguments);
void setLogHandler(int level, LogHandler handler);

}  // namespace pictavo::ffmpeg
