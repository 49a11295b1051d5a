#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QAction;
class QObject;

namespace pictavo {

// The invitation to the community chat: a menu item for the menus and an operation for the settings window.
namespace Community {

QUrl inviteURL();
// Opens a link; by default in the user's browser. Tests replace it.
std::function<void(const QUrl&)>& opener();
// A new "Join Discord" item each call; all share one target that lives for the process.
QAction* menuItem(QObject* parent);
void open();

}  // namespace Community
}  // namespace pictavo
