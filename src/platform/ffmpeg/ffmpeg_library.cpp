#include "platform/ffmpeg/ffmpeg_library.h"

#include "platform/ffmpeg/ffmpeg_symbol.h"
#include "platform/log/log.h"

extern "C" {
#include <libavcodec/version_major.h>
#include <libavformat/version_major.h>
#include <libavutil/log.h>
#include <libavutil/version.h>
#include <libswresample/version_major.h>
#include <libswscale/version_major.h>
}

#include <dlfcn.h>

#include <array>
#include <mutex>

namespace pictavo::ffmpeg {
namespace {

constexpr std::array sonames{
    "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
    "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
};

const Log& log() {
  static const Log instance(QStringLiteral("FFmpeg"));
  return instance;
}

// The log handler waits here for libavutil; both are read and written under the lock.
struct LogSetting {
  std::mutex lock;
  void* avutil = nullptr;
  int level = AV_LOG_INFO;
  LogHandler handler = nullptr;

  void apply() const {
    const auto setLevel = reinterpret_cast<decltype(&av_log_set_level)>(dlsym(avutil, "av_log_set_level"));
    const auto setCallback = reinterpret_cast<decltype(&av_log_set_callback)>(dlsym(avutil, "av_log_set_callback"));
    if (!setLevel || !setCallback) return;
    setLevel(level);
    setCallback(handler);
  }
};

LogSetting& logSetting() {
  static LogSetting setting;
  return setting;
}

void* open(Library library) {
  void* handle = dlopen(sonames[std::size_t(library)], RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    log().error(QStringLiteral("Cannot open %1: %2").arg(QLatin1String(sonames[std::size_t(library)]),
                                                         QString::fromLocal8Bit(dlerror())));
    return nullptr;
  }
  if (library == Library::avutil) {
    LogSetting& setting = logSetting();
    const std::lock_guard hold(setting.lock);
    setting.avutil = handle;
    if (setting.handler) setting.apply();
  }
  return handle;
}

void* handle(Library library) {
  static std::array<std::once_flag, sonames.size()> once;
  static std::array<void*, sonames.size()> handles{};
  // The others log through libavutil: its messages are handled before any other library runs.
  if (library != Library::avutil) handle(Library::avutil);
  std::call_once(once[std::size_t(library)], [library] { handles[std::size_t(library)] = open(library); });
  return handles[std::size_t(library)];
}

}  // namespace

void* symbol(Library library, const char* name) {
  void* opened = handle(library);
  if (!opened) return nullptr;
  void* found = dlsym(opened, name);
  if (!found) log().error(QStringLiteral("%1 has no %2").arg(QLatin1String(sonames[std::size_t(library)]),
                                                                 QLatin1String(name)));
  return found;
}

void setLogHandler(int level, LogHandler handler) {
  LogSetting& setting = logSetting();
  const std::lock_guard hold(setting.lock);
  setting.level = level;
  setting.handler = handler;
  if (setting.avutil) setting.apply();
}

}  // namespace pictavo::ffmpeg
