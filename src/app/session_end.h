#pragma once

#include <QObject>

#include <functional>

namespace pictavo {

class ShellSettings;

// What the end of the desktop session does beside the quit preparation: the session manager's Die, the exports
// that keep a logout from going on, and the ones a logout cut short, told at the next start.
namespace SessionEnd {

// Calls `die` when the session manager ($SESSION_MANAGER) says Die, in place of the end of the event loop; the
// application's own `quit()` is left alone. The watch goes with `parent`.
void followDie(std::function<void()> die, QObject* parent);

// Exports and share renders that can still be given up: while one runs, the session is asked not to end.
bool exportsRunning();
// Tells the user why the logout did not go on, with the button that gives the exports up.
void sayFinishingExports();

// Kept before the application ends while exports still run, so that the next start names them.
void recordCutExports(ShellSettings& settings);
// At the start: one notice naming the exports that the last session's end cut short, then forgotten.
void reportCutExports(ShellSettings& settings);

}  // namespace SessionEnd
}  // namespace pictavo
