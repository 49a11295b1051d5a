#pragma once

#include <QMenu>
#include <QPoint>

#include <functional>
#include <optional>

namespace pictavo::MainUI {

// A menu whose items call closures; the closures live as long as the menu.
class ActionMenu : public QMenu {
  Q_OBJECT

 public:
  explicit ActionMenu(const QString& title = QString(), QWidget* parent = nullptr);

  // The title is used unchanged (callers pass localised text).
  QAction* add(const QString& title, const std::optional<QString>& symbol, const std::optional<QString>& identifier,
               std::function<void()> action);
};

// Opens `menu` at `globalPoint` in the appearance of `source`, the view it belongs to (a dark window's menu is
// dark whatever the desktop's), and deletes it once it closes.
void popUpMenu(QMenu* menu, const QWidget* source, QPoint globalPoint);

}  // namespace pictavo::MainUI
