#include "mainwindow/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QShortcut>

namespace pictavo {

MainWindow::MainWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("Pictavo"));
  setWindowIcon(QGuiApplication::windowIcon());
  setMinimumSize(minimumWidth, minimumHeight);
  resize(defaultWidth, defaultHeight);
  setObjectName(QStringLiteral("main.window"));
  auto* find = new QShortcut(QKeySequence::Find, this);
  find->setContext(Qt::WindowShortcut);
  connect(find, &QShortcut::activated, this, [this] {
    if (onFind) onFind();
  });
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The window, its pages and their state stay for the next show.
  event->ignore();
  hide();
  if (onClose) onClose();
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && onActivate) onActivate();
}

}  // namespace pictavo
