#pragma once

#include "mainwindow/main_page_refreshable.h"

#include <QString>
#include <QUuid>

class QMenu;

namespace pictavo {

// What the main window and the home page ask of the History page.
class HistoryPage : public MainPageRefreshable {
 public:
  // Puts the text into the page's search field and applies it.
  virtual void search(const QString& text) = 0;
  virtual void focusSearch() = 0;
  // Shows the recordings filter (and keeps it as the page's choice).
  virtual void showRecordings() = 0;
  // The page's context menu for one capture; the caller owns it. None when the page has none.
  virtual QMenu* contextMenu(const QUuid& id) = 0;
};

}  // namespace pictavo
