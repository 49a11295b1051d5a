#pragma once

#include "platform/notifications/notification_center.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace pictavo {

// The registry of work windows (editors, the main window, settings, onboarding, ...). While one is present the
// application behaves as a regular application; when the last goes it returns to living in the tray. The
// desktop has no Dock to show or hide, so the policy change itself is a hook that does nothing by default.
class AppWindows : public QObject {
  Q_OBJECT

 public:
  enum class Policy { regular, accessory };

  static AppWindows& shared();
  explicit AppWindows(std::function<void(Policy)> apply);
  ~AppWindows() override;

  void registerWindow(QWidget* window);
  // The window steps aside for a moment (hidden for a capture) and keeps the application regular.
  void registerHidden(QWidget* window);
  void refresh();
  // Brings back the most recent present window; false when there is none.
  bool reopen();

  bool regular() const { return regular_; }
  std::size_t count() const { return windows_.size(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    QPointer<QWidget> window;
    bool temporarilyHidden = false;
  };
  void add(QWidget* window, bool hidden);
  void removeGoneAnd(const QWidget* window);
  static bool present(const Entry& entry);

  std::vector<Entry> windows_;
  std::function<void(Policy)> apply_;
  bool regular_ = false;
  QMetaObject::Connection focusConnection_;
  QMetaObject::Connection awakeConnection_;
};

// Shows `window` in front of the others, brought back from minimised (maximised or full screen as it was).
void bringForward(QWidget* window);

// The base of every work window's controller: showing the window registers it first.
class WorkWindowController {
 public:
  explicit WorkWindowController(QWidget* window = nullptr) : window_(window) {}
  virtual ~WorkWindowController() = default;

  QWidget* window() const { return window_; }
  void setWindow(QWidget* window) { window_ = window; }
  virtual void showWindow();

 private:
  QPointer<QWidget> window_;
};

}  // namespace pictavo
