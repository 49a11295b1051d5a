#include "capture/engine/recording/ffmpeg_error.h"

#include "foundation/errors/platform_error.h"

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

namespace pictavo {

QString ffmpegErrorText(int code) {
  // The system's errors a user can act on (a full or read-only disk) in the application's words.
  for (const int system : {ENOSPC, EDQUOT, EROFS})
    if (code == AVERROR(system)) return PlatformError::posix(system, std::nullopt).message();
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString::fromUtf8(text);
}

}  // namespace pictavo
