#include "mainwindow/library_history_page.h"

#include "library/library_model.h"
#include "library/library_page.h"
#include "mainwindow/main_window_controller.h"
#include "pins/pin_manager.h"

#include <QLineEdit>

namespace pictavo {

LibraryHistoryPage::LibraryHistoryPage(MainWindowController& main)
    : controller_(LibraryViewController::Main{
          main.store(), main.index(), main.settings(), [&main]() -> QWidget* { return main.window(); },
          [] {
            const QSet<QUuid> ids = PinManager::shared().pinnedDocumentIDs();
            return std::set<QUuid>(ids.begin(), ids.end());
          }}) {}

void LibraryHistoryPage::focusSearch() {
  if (QLineEdit* field = controller_.searchField()) field->setFocus(Qt::ShortcutFocusReason);
}

void LibraryHistoryPage::showRecordings() {
  controller_.view();
  if (LibraryPage* page = controller_.page()) page->model().setFilter(LibraryViewController::Filter::recordings);
}

QMenu* LibraryHistoryPage::contextMenu(const QUuid& id) {
  controller_.view();
  LibraryPage* page = controller_.page();
  return page ? page->contextMenu({id}) : nullptr;
}

}  // namespace pictavo
