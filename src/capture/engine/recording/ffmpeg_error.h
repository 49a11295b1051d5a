#pragma once

#include <QString>

namespace pictavo {

// FFmpeg's text for one of its error codes (a negative AVERROR value).
QString ffmpegErrorText(int code);

}  // namespace pictavo
