#include "app/app_delegate.h"
#include "assistant/server/process_mode.h"

#include <QApplication>

#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  {
    std::vector<std::string> arguments(argv, argv + argc);
    if (const std::optional<int> status = pictavo::ProcessMode::run(arguments)) return *status;
  }

  QApplication application(argc, argv);
  // The application lives in the tray: closing its last window does not quit it.
  QApplication::setQuitOnLastWindowClosed(false);
  static pictavo::AppDelegate delegate;
  delegate.applicationDidFinishLaunching();
  const int status = QApplication::exec();
  delegate.applicationWillTerminate();
  return status == 0 ? 0 : status;
}
