#pragma once

#include "mainwindow/history_page.h"

#include <QPointer>
#include <QString>

namespace pictavo {

// A page whose part is not in this build: it says so visibly.
class PlaceholderPage : public HistoryPage {
 public:
  PlaceholderPage(QString identifier, QString title);
  ~PlaceholderPage() override;

  QWidget* view() override;
  void refreshPage() override {}
  void stopObserving() override {}
  void search(const QString&) override {}
  void focusSearch() override {}
  void showRecordings() override {}
  QMenu* contextMenu(const QUuid&) override { return nullptr; }

 private:
  QString identifier_;
  QString title_;
  QPointer<QWidget> view_;
};

}  // namespace pictavo
