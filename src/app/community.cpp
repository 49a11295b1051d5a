#include "app/community.h"

#include "app/shell_text.h"
#include "foundation/format/format.h"

#include <QAction>
#include <QDesktopServices>
#include <QObject>

namespace pictavo::Community {
namespace {

// The one object every menu item's trigger reaches.
class MenuTarget : public QObject {
 public:
  void showFromMenu() { open(); }
};

MenuTarget& menuTarget() {
  static MenuTarget* target = new MenuTarget;
  return *target;
}

}  // namespace

QUrl inviteURL() {
  static const QUrl url(QStringLiteral("https://discord.gg/pictavo"));
  return url;
}

std::function<void(const QUrl&)>& opener() {
  static std::function<void(const QUrl&)> open = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  return open;
}

QAction* menuItem(QObject* parent) {
  auto* item = new QAction(Format::actionLabel(shellText("Join Discord")), parent);
  item->setObjectName(QStringLiteral("menu.discord"));
  QObject::connect(item, &QAction::triggered, &menuTarget(), [] { menuTarget().showFromMenu(); });
  return item;
}

void open() {
  if (opener()) opener()(inviteURL());
}

}  // namespace pictavo::Community
