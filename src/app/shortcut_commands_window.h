#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace pictavo {

// "Keyboard Shortcuts": the commands the desktop binds to keys, in a text the user selects or copies whole
// (sway's bindsym lines, or one line per action elsewhere). One window at a time; deleted when closed.
class ShortcutCommandsWindow : public QWidget {
  Q_OBJECT

 public:
  // Shows the one window (made on first use) with `explanation` and `commands`, and brings it forward.
  static ShortcutCommandsWindow* present(const QString& explanation, const QString& commands);
  static ShortcutCommandsWindow* current();

  QString commands() const;
  QPushButton* copyButton() const { return copy_; }

 private:
  ShortcutCommandsWindow();
  void show(const QString& explanation, const QString& commands);

  QLabel* explanation_;
  QPlainTextEdit* text_;
  QPushButton* copy_;
};

}  // namespace pictavo
