#pragma once

// What the video editor's end-to-end tests do as a user: xdotool through XTest on the test display.

#include "platform/testing/event_loop.h"

#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QWidget>

namespace pictavo::videoe2e {

inline bool user(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("xdotool"), arguments);
  processEventsUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(20));
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

inline bool clickOn(QPoint at, int button = 1, int repeat = 1) {
  return user({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()), QString::number(at.y()),
               QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(repeat), QStringLiteral("--delay"),
               QStringLiteral("60"), QString::number(button)});
}

inline QPoint centreOf(const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }

}  // namespace pictavo::videoe2e
