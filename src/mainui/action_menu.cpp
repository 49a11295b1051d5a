#include "mainui/action_menu.h"

#include "foundation/actions/closure_target.h"
#include "foundation/format/format.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/menus/menu_style.h"
#include "foundation/widgets/symbols/symbol_image.h"

namespace pictavo::MainUI {
namespace {

constexpr const char* symbolProperty = "pictavo.menu.symbol";

QIcon menuIcon(const QString& symbol, const QColor& ink, double scale) {
  const auto image = symbolImage(symbol, 13, Theme::FontWeight::medium);
  return image ? QIcon(QPixmap::fromImage(image->rendered(ink, scale))) : QIcon();
}

}  // namespace

ActionMenu::ActionMenu(const QString& title, QWidget* parent) : QMenu(title, parent) {}

QAction* ActionMenu::add(const QString& title, const std::optional<QString>& symbol,
                         const std::optional<QString>& identifier, std::function<void()> action) {
  auto* target = new ClosureTarget(std::move(action));
  target->setParent(this);
  auto* item = new QAction(Format::actionLabel(title), this);
  connect(item, &QAction::triggered, target, &ClosureTarget::invoke);
  if (symbol) {
    item->setIcon(menuIcon(*symbol, Theme::textPrimary(), devicePixelRatioF()));
    item->setProperty(symbolProperty, *symbol);
  }
  if (identifier) item->setObjectName(*identifier);
  addAction(item);
  return item;
}

void popUpMenu(QMenu* menu, const QWidget* source, QPoint globalPoint) {
  MenuStyle::apply(menu, source);
  const QColor ink = Theme::textPrimary().resolve(effectiveAppearance(menu));
  for (QAction* action : menu->actions()) {
    const QString symbol = action->property(symbolProperty).toString();
    if (!symbol.isEmpty()) action->setIcon(menuIcon(symbol, ink, menu->devicePixelRatioF()));
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(globalPoint);
}

}  // namespace pictavo::MainUI
