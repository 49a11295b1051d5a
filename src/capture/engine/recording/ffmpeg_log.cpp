#include "capture/engine/recording/ffmpeg_log.h"

#include "platform/ffmpeg/ffmpeg_library.h"
#include "platform/log/log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace pictavo::FFmpegLog {
namespace {

std::atomic<bool> installed{false};

// FFmpeg may write a line in several calls; each thread's pieces wait here for the end of their line.
struct PendingLine {
  std::string text;
  int level = AV_LOG_QUIET;
};

void forward(void* context, int level, const char* format, va_list arguments) {
  if (level > AV_LOG_WARNING) return;
  thread_local PendingLine pending;
  if (pending.text.empty() && context) {
    const AVClass* type = *static_cast<const AVClass* const*>(context);
    if (type && type->item_name) pending.text = std::string("[") + type->item_name(context) + "] ";
  }
  char piece[1024];
  va_list copy;
  va_copy(copy, arguments);
  std::vsnprintf(piece, sizeof piece, format, copy);
  va_end(copy);
  pending.text += piece;
  pending.level = pending.level == AV_LOG_QUIET ? level : std::min(pending.level, level);
  if (pending.text.empty() || pending.text.back() != '\n') return;
  pending.text.pop_back();
  static const Log log(QStringLiteral("FFmpeg"));
  const QString line = QString::fromUtf8(pending.text);
  if (pending.level <= AV_LOG_ERROR) log.error(line);
  else log.warning(line);
  pending = {};
}

}  // namespace

void install() {
  static std::once_flag once;
  std::call_once(once, [] {
    ffmpeg::setLogHandler(AV_LOG_WARNING, forward);
    installed = true;
  });
}

bool isInstalled() { return installed; }

}  // namespace pictavo::FFmpegLog
