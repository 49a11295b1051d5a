#include "platform/log/log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <syslog.h>

namespace pictavo {
namespace {

std::atomic<Log::Sink> testSink{nullptr};

void openSyslogOnce() {
  static std::once_flag once;
  std::call_once(once, [] { ::openlog("Pictavo", LOG_PID | LOG_NDELAY, LOG_USER); });
}

bool alsoToStderr() {
  static const bool enabled = std::getenv("PICTAVO_LOG_STDERR") != nullptr;
  return enabled;
}

}  // namespace

Log::Log(QString category) : category_(std::move(category)) {}

void Log::setTestSink(Sink sink) { testSink.store(sink); }

void Log::info(const QString& message) const { write(LOG_INFO, message); }
void Log::warning(const QString& message) const { write(LOG_WARNING, message); }
void Log::error(const QString& message) const { write(LOG_ERR, message); }
void Log::debug(const QString& message) const { write(LOG_DEBUG, message); }

void Log::write(int priority, const QString& message) const {
  const QString line = QStringLiteral("[%1:%2] %3").arg(QLatin1String(subsystem), category_, message);
  const QByteArray utf8 = line.toUtf8();
  openSyslogOnce();
  ::syslog(priority, "%s", utf8.constData());
  if (alsoToStderr()) std::fprintf(stderr, "%s\n", utf8.constData());
  if (Sink sink = testSink.load()) sink(line);
}

Signpost::Signpost(Log log, QString name)
    : log_(std::move(log)), name_(std::move(name)), start_(std::chrono::steady_clock::now()) {
  log_.debug(QStringLiteral("begin %1").arg(name_));
}

Signpost::~Signpost() {
  const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_);
  log_.debug(QStringLiteral("end %1 (%2 ms)").arg(name_).arg(elapsed.count(), 0, 'f', 1));
}

}  // namespace pictavo
