// Shows a recording setup bar in a window and waits, so a screen reader's view of it can be checked.
#include "recording/interface/recording_access.h"
#include "recording/interface/recording_setup_bar.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("pictavo-setup-bar"));
  pictavo::RecordingAccess::opensDevices() = false;
  QWidget window;
  window.resize(1000, 160);
  auto* bar = new pictavo::RecordingSetupBar({}, true, {{QStringLiteral("mic.a"), QStringLiteral("Desk Microphone")}}, {},
                                             &window);
  bar->move(20, 40);
  window.show();
  QTimer::singleShot(300, [] {
    std::puts("ready");
    std::fflush(stdout);
  });
  // Never outlives its check.
  QTimer::singleShot(60000, &app, &QApplication::quit);
  return app.exec();
}
