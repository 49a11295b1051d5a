#include "mainui/action_menu.h"

#include "foundation/actions/closure_target.h"
#include "foundation/format/format.h"
#include "foundation/widgets/symbols/symbol_image.h"

namespace pictavo::MainUI {

ActionMenu::ActionMenu(const QString& title, QWidget* parent) : QMenu(title, parent) {}

QAction* ActionMenu::add(const QString& title, const std::optional<QString>& symbol,
                         const std::optional<QString>& identifier, std::function<void()> action) {
  auto* target = new ClosureTarget(std::move(action));
  target->setParent(this);
  auto* item = new QAction(Format::actionLabel(title), this);
  connect(item, &QAction::triggered, target, &ClosureTarget::invoke);
  if (symbol) {
    if (const auto image = symbolImage(*symbol, 13, Theme::FontWeight::medium)) {
      item->setIcon(QIcon(QPixmap::fromImage(image->rendered(Theme::textPrimary(), devicePixelRatioF()))));
    }
  }
  if (identifier) item->setObjectName(*identifier);
  addAction(item);
  return item;
}

}  // namespace pictavo::MainUI
