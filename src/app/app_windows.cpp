#include "app/app_windows.h"

#include "app/main_menu.h"
#include "foundation/widgets/layout/view_tree.h"
#include "platform/log/log.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

namespace pictavo {

AppWindows& AppWindows::shared() {
  static AppWindows* registry = new AppWindows([](Policy policy) {
    Log(QStringLiteral("App")).debug(policy == Policy::regular ? QStringLiteral("work window present")
                                                               : QStringLiteral("no work window"));
  });
  return *registry;
}

AppWindows::AppWindows(std::function<void(Policy)> apply) : apply_(std::move(apply)) {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    focusConnection_ = connect(app, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
      if (!focused) return;
      for (const Entry& entry : windows_) {
        if (entry.window && entry.window->windowHandle() == focused) {
          QWidget* window = entry.window;
          removeGoneAnd(window);
          windows_.push_back({window, false});
          return;
        }
      }
    });
  }
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    awakeConnection_ = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { refresh(); });
  }
}

AppWindows::~AppWindows() {
  disconnect(focusConnection_);
  disconnect(awakeConnection_);
}

void AppWindows::removeGoneAnd(const QWidget* window) {
  std::erase_if(windows_, [window](const Entry& entry) { return !entry.window || entry.window == window; });
}

void AppWindows::add(QWidget* window, bool hidden) {
  if (!window) return;
  removeGoneAnd(window);
  windows_.push_back({window, hidden});
  window->removeEventFilter(this);
  window->installEventFilter(this);
  if (!regular_) {
    regular_ = true;
    apply_(Policy::regular);
  }
}

void AppWindows::registerWindow(QWidget* window) { add(window, false); }
void AppWindows::registerHidden(QWidget* window) { add(window, true); }

bool AppWindows::present(const Entry& entry) {
  return entry.window && (entry.temporarilyHidden || entry.window->isVisible() || entry.window->isMinimized());
}

void AppWindows::refresh() {
  std::erase_if(windows_, [](const Entry& entry) { return !entry.window; });
  const bool anyPresent = std::any_of(windows_.begin(), windows_.end(), &AppWindows::present);
  if (anyPresent == regular_) return;
  regular_ = anyPresent;
  apply_(anyPresent ? Policy::regular : Policy::accessory);
}

bool AppWindows::reopen() {
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    if (!present(*it)) continue;
    bringForward(it->window);
    return true;
  }
  return false;
}

bool AppWindows::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Close) {
    auto* window = qobject_cast<QWidget*>(watched);
    // The close may still be refused; the next refresh sees the outcome.
    QMetaObject::invokeMethod(this, [this, guarded = QPointer<QWidget>(window)] {
      if (guarded && guarded->isVisible()) return;
      removeGoneAnd(guarded);
      refresh();
    }, Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

void WorkWindowController::showWindow() {
  AppWindows::shared().registerWindow(window_);
  MainMenu::shared().attach(window_);
  if (window_) {
    placeOnScreenUnderPointer(window_);
    bringForward(window_);
  }
}

void bringForward(QWidget* window) {
  // A window shown again while minimised would otherwise stay in the task bar, or nowhere without one.
  if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace pictavo
