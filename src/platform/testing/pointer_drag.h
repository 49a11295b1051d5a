#pragma once

#include "platform/testing/event_loop.h"

#include <QPoint>
#include <QProcess>
#include <QStringList>

#include <chrono>

namespace pictavo::testing {

// Runs `xdotool` with `arguments` while this thread's events keep turning: a drag started here runs an event loop
// of its own inside them. True when it ran through.
inline bool runXdotool(const QStringList& arguments, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  QProcess process;
  process.start(QStringLiteral("xdotool"), arguments);
  processEventsUntil([&] { return process.state() == QProcess::NotRunning; }, limit);
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The xdotool words of a drag as a hand makes it: the left button pressed at `from`, twelve steps to `to`, a
// linger there until the drop target has answered each position, the release.
inline QStringList dragWords(QPoint from, QPoint to) {
  QStringList words{QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(from.x()),
                    QString::number(from.y()), QStringLiteral("mousedown"), QStringLiteral("1")};
  for (int i = 1; i <= 12; ++i) {
    const QPoint at = from + (to - from) * i / 12;
    words << QStringLiteral("mousemove") << QString::number(at.x()) << QString::number(at.y()) << QStringLiteral("sleep")
          << QStringLiteral("0.1");
  }
  for (int i = 0; i < 6; ++i) {
    words << QStringLiteral("mousemove") << QString::number(to.x() + i % 2) << QString::number(to.y())
          << QStringLiteral("sleep") << QStringLiteral("0.15");
  }
  words << QStringLiteral("mouseup") << QStringLiteral("1");
  return words;
}

}  // namespace pictavo::testing
