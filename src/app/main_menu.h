#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace pictavo {

// The application's main menu: the application menu, "Edit" and "Window". The desktop shows no global menu
// bar for a tray application, so its items (and their shortcuts) are attached to every work window.
class MainMenu {
 public:
  struct Targets {
    std::function<bool()> updaterAvailable;
    std::function<void()> checkForUpdates;
    std::function<void()> openSettings;
    std::function<void()> captureArea;
    std::function<void()> openImage;
    std::function<void()> openClipboard;
    std::function<void()> about;
    std::function<void()> quit;
  };

  static MainMenu& shared();
  MainMenu();
  ~MainMenu();

  // Builds the menus once; a second call does nothing.
  void build(const Targets& targets);
  bool built() const { return bar_ != nullptr; }

  QMenuBar* menuBar() const { return bar_.get(); }
  QMenu* applicationMenu() const { return application_; }
  QMenu* editMenu() const { return edit_; }
  QMenu* windowMenu() const { return window_; }
  // Gives a work window the menu's shortcuts, but for the keys the window answers itself; again at each show,
  // for what the window added since.
  void attach(QWidget* window) const;

 private:
  std::unique_ptr<QMenuBar> bar_;
  QMenu* application_ = nullptr;
  QMenu* edit_ = nullptr;
  QMenu* window_ = nullptr;
};

}  // namespace pictavo
