#pragma once

// The built application's log as the session benchmarks read it: in a file, since a pipe nobody reads during a
// run would fill and stall the application's logging, read as it grows.

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QRegularExpression>
#include <QString>
#include <QThread>

#include <chrono>
#include <optional>

namespace pictavo::bench {

class ApplicationLog {
 public:
  // Starts over at `file`, which the application is about to write; what an earlier run left there goes.
  void restart(const QString& file) {
    file_ = file;
    QFile::remove(file_);
    read_ = 0;
    unread_.clear();
  }
  const QString& file() const { return file_; }

  // The application's own figure for an area session: "usable" in the next shortcut-to-overlay line it logs
  // within `limit`.
  std::optional<double> usable(std::chrono::milliseconds limit) {
    static const QRegularExpression line(QStringLiteral("Shortcut to overlay \\(ms\\):.*usable (\\d+(\\.\\d+)?)"));
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      readMore();
      const auto match = line.match(unread_);
      if (match.hasMatch()) {
        unread_ = unread_.mid(match.capturedEnd());
        return match.captured(1).toDouble();
      }
      QThread::msleep(2);
    }
    return std::nullopt;
  }

 private:
  void readMore() {
    QFile file(file_);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(read_)) return;
    const QByteArray more = file.readAll();
    read_ += more.size();
    unread_ += QString::fromLocal8Bit(more);
  }

  QString file_;
  qint64 read_ = 0;
  QString unread_;
};

}  // namespace pictavo::bench
