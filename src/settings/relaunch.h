#pragma once

#include <QString>

namespace pictavo {

// The shell script that starts the executable ($0) again once process $1 has ended: it looks every 0.2 s,
// at most 50 times, and gives up if the process is still alive after that.
QString relaunchScript();
// Starts the script for `executable` and process `pid`, detached, so it outlives us; false when it could not
// start.
bool startRelaunchScript(const QString& executable, qint64 pid);
// Quits through the shell's normal quit path (which may still ask about unsaved work) and starts Pictavo
// again once this process has ended. When quitting is refused, nothing starts.
void relaunchApplication();

}  // namespace pictavo
