#pragma once

#include <QString>

#include <chrono>

namespace pictavo {

// The application's log: lines go to syslog with the subsystem and category in the message, and to standard
// error as well when PICTAVO_LOG_STDERR is set. One Log per category ("Capture", "Recording", ...).
class Log {
 public:
  static constexpr const char* subsystem = "com.tessarine.quensor";

  explicit Log(QString category);

  void info(const QString& message) const;
  void warning(const QString& message) const;
  void error(const QString& message) const;
  void debug(const QString& message) const;

  const QString& category() const { return category_; }

  // Every line also goes to the sink while one is set; tests read what was logged through it.
  using Sink = void (*)(const QString& line);
  static void setTestSink(Sink sink);

 private:
  void write(int priority, const QString& message) const;
  QString category_;
};

// A timed interval written as two log lines ("begin NAME", "end NAME (N ms)").
class Signpost {
 public:
  Signpost(Log log, QString name);
  Signpost(const Signpost&) = delete;
  Signpost& operator=(const Signpost&) = delete;
  ~Signpost();

 private:
  Log log_;
  QString name_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace pictavo
