#include "app/app_delegate.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace pictavo {

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
  QApplication::setApplicationName(QStringLiteral("Pictavo"));
  QApplication::setApplicationDisplayName(QStringLiteral("Pictavo"));
  const QIcon icon(QStringLiteral(":/app/pictavo.svg"));
  QApplication::setWindowIcon(icon);

  statusMenu_ = std::make_unique<QMenu>();
  QAction* quit = statusMenu_->addAction(QStringLiteral("Quit Pictavo"));
  quit->setObjectName(QStringLiteral("statusMenu.quit"));
  connect(quit, &QAction::triggered, qApp, &QApplication::quit);

  statusItem_ = std::make_unique<QSystemTrayIcon>(icon);
  statusItem_->setToolTip(QStringLiteral("Pictavo"));
  statusItem_->setContextMenu(statusMenu_.get());
  statusItem_->show();
}

void AppDelegate::applicationWillTerminate() {
  if (statusItem_) statusItem_->hide();
}

}  // namespace pictavo
