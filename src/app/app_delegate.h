#pragma once

#include <QObject>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace pictavo {

// Starts the menu-bar (tray) application and takes it down when it quits.
class AppDelegate : public QObject {
  Q_OBJECT

 public:
  AppDelegate();
  ~AppDelegate() override;

  void applicationDidFinishLaunching();
  void applicationWillTerminate();

  QSystemTrayIcon* statusItem() const { return statusItem_.get(); }
  QMenu* statusMenu() const { return statusMenu_.get(); }

 private:
  std::unique_ptr<QMenu> statusMenu_;
  std::unique_ptr<QSystemTrayIcon> statusItem_;
};

}  // namespace pictavo
