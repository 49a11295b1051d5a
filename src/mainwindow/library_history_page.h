#pragma once

#include "library/library_view_controller.h"
#include "mainwindow/history_page.h"

class QLineEdit;

namespace pictavo {

class MainWindowController;

// The History page as the main window hosts it.
class LibraryHistoryPage : public HistoryPage {
 public:
  explicit LibraryHistoryPage(MainWindowController& main);

  QWidget* view() override { return controller_.view(); }
  void refreshPage() override { controller_.refreshPage(); }
  void stopObserving() override { controller_.stopObserving(); }
  void search(const QString& text) override { controller_.search(text); }
  void focusSearch() override;
  void showRecordings() override;
  QMenu* contextMenu(const QUuid& id) override;
  QLineEdit* searchField() { return controller_.searchField(); }

 private:
  LibraryViewController controller_;
};

}  // namespace pictavo
