#include "app/main_menu.h"

#include "app/app_windows.h"
#include "app/community.h"
#include "app/shell_text.h"
#include "foundation/format/format.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QWidget>

namespace pictavo {
namespace {

// A key equivalent: the character with Ctrl; an upper-case letter adds Shift.
QKeySequence keyEquivalent(QChar key) {
  if (key.isNull()) return {};
  const bool shifted = key.isUpper();
  const QString text = (shifted ? QStringLiteral("Ctrl+Shift+") : QStringLiteral("Ctrl+")) + key.toUpper();
  return QKeySequence(text);
}

QAction* item(QMenu* menu, const char* title, const char* identifier, QChar key, std::function<void()> run) {
  QAction* action = menu->addAction(Format::actionLabel(shellText(title)));
  action->setObjectName(QString::fromUtf8(identifier));
  action->setShortcut(keyEquivalent(key));
  QObject::connect(action, &QAction::triggered, menu, [run = std::move(run)] {
    if (run) run();
  });
  return action;
}

// The focused widget handles the standard editing commands when it has them.
// The edit commands go to the focused view, else to the nearest enclosing view that answers them (an editor
// window's undo when its canvas has the focus).
std::function<void()> toFocus(const char* slot) {
  return [slot] {
    const QByteArray signature = QByteArray(slot) + "()";
    // A window whose focused view went away (rebuilt after an undo) still answers through the window.
    QWidget* focused = QApplication::focusWidget();
    for (QWidget* view = focused ? focused : QApplication::activeWindow(); view; view = view->parentWidget()) {
      if (view->metaObject()->indexOfMethod(signature.constData()) >= 0) {
        QMetaObject::invokeMethod(view, slot);
        return;
      }
    }
  };
}

// The keys `window` answers itself, through its own actions or shortcuts (not the menu's `items`). Qt runs
// neither of two owners of one key in a window, so the menu's item for such a key stays out of it.
QList<QKeySequence> keysOwnedBy(const QWidget* window, const QList<QAction*>& items) {
  QList<QKeySequence> keys;
  QList<const QWidget*> widgets{window};
  for (const QWidget* child : window->findChildren<QWidget*>())
    if (child->window() == window) widgets.append(child);
  for (const QWidget* widget : widgets)
    for (const QAction* action : widget->actions())
      if (!items.contains(action)) keys += action->shortcuts();
  for (const QShortcut* shortcut : window->findChildren<QShortcut*>()) {
    const auto* owner = qobject_cast<const QWidget*>(shortcut->parent());
    if (owner && owner->window() == window) keys += shortcut->keys();
  }
  return keys;
}

void closeActiveWindow() {
  if (QWidget* window = QApplication::activeWindow()) window->close();
}

}  // namespace

MainMenu::MainMenu() = default;
MainMenu::~MainMenu() = default;

MainMenu& MainMenu::shared() {
  static MainMenu menu;
  return menu;
}

void MainMenu::build(const Targets& targets) {
  if (bar_) return;
  bar_ = std::make_unique<QMenuBar>();

  application_ = bar_->addMenu(QString());
  item(application_, "About Pictavo", "menu.about", {}, targets.about);
  if (targets.updaterAvailable && targets.updaterAvailable())
    item(application_, "Check for Updates…", "menu.checkForUpdates", {}, targets.checkForUpdates);
  application_->addAction(Community::menuItem(application_));
  application_->addSeparator();
  item(application_, "Settings…", "menu.settings", QLatin1Char(','), targets.openSettings);
  application_->addSeparator();
  item(application_, "Capture Area", "menu.captureArea", {}, targets.captureArea);
  item(application_, "Open Image…", "menu.openImage", QLatin1Char('o'), targets.openImage);
  item(application_, "Annotate Clipboard Image", "menu.openClipboard", {}, targets.openClipboard);
  application_->addSeparator();
  item(application_, "Hide Window", "menu.hideWindow", QLatin1Char('w'), closeActiveWindow);
  item(application_, "Quit Pictavo", "menu.quit", QLatin1Char('q'), targets.quit);

  edit_ = bar_->addMenu(shellText("Edit"));
  item(edit_, "Undo", "menu.undo", QLatin1Char('z'), toFocus("undo"));
  item(edit_, "Redo", "menu.redo", QLatin1Char('Z'), toFocus("redo"));
  edit_->addSeparator();
  item(edit_, "Cut", "menu.cut", QLatin1Char('x'), toFocus("cut"));
  item(edit_, "Copy", "menu.copy", QLatin1Char('c'), toFocus("copy"));
  item(edit_, "Paste", "menu.paste", QLatin1Char('v'), toFocus("paste"));
  item(edit_, "Select All", "menu.selectAll", QLatin1Char('a'), toFocus("selectAll"));
  edit_->addSeparator();
  QAction* find = item(edit_, "Find…", "menu.find", QLatin1Char('f'), toFocus("showFindInterface"));
  find->setData(1);

  window_ = bar_->addMenu(shellText("Window"));
  item(window_, "Minimize", "menu.minimize", QLatin1Char('m'), [] {
    if (QWidget* window = QApplication::activeWindow()) window->showMinimized();
  });
  // "Hide Window" already answers Ctrl+W; the same key on "Close" would make the shortcut ambiguous.
  QAction* close = item(window_, "Close", "menu.close", {}, closeActiveWindow);
  close->setShortcut(QKeySequence());
  window_->addSeparator();
  QObject::connect(window_, &QMenu::aboutToShow, window_, [menu = window_] {
    for (QAction* action : menu->actions())
      if (action->property("windowEntry").toBool()) {
        menu->removeAction(action);
        action->deleteLater();
      }
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (!window->isVisible() || window->windowTitle().isEmpty() || qobject_cast<QMenu*>(window)) continue;
      QAction* entry = menu->addAction(Format::actionLabel(window->windowTitle()));
      entry->setProperty("windowEntry", true);
      QObject::connect(entry, &QAction::triggered, window, [window] { bringForward(window); });
    }
  });
}

void MainMenu::attach(QWidget* window) const {
  if (!window || !bar_) return;
  QList<QAction*> items;
  for (QMenu* menu : {application_, edit_, window_})
    for (QAction* action : menu->actions())
      if (!action->shortcut().isEmpty()) items.append(action);
  const QList<QKeySequence> owned = keysOwnedBy(window, items);
  for (QAction* item : items) {
    const bool yields = owned.contains(item->shortcut());
    const bool attached = window->actions().contains(item);
    if (yields && attached) window->removeAction(item);
    else if (!yields && !attached) window->addAction(item);
  }
}

}  // namespace pictavo
