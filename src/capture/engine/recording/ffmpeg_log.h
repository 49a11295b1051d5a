#pragma once

namespace pictavo::FFmpegLog {

// Sends FFmpeg's own messages (of every library and codec in the process) to the application's log, category
// "FFmpeg", at warning level and above only: below that are the encoders' banners and statistics, which would
// otherwise go to standard error. The first call installs it, without opening FFmpeg; later calls do nothing.
void install();
bool isInstalled();

}  // namespace pictavo::FFmpegLog
