#pragma once

namespace pictavo::ffmpeg {

enum class Library { avutil, avcodec, avformat, swscale, swresample };

// `name` in `library`, which is opened by its SONAME on the first call (libavutil before any other, with the log
// handler); null, logged once, where the library cannot be opened or lacks it.
void* symbol(Library library, const char* name);

}  // namespace pictavo::ffmpeg
