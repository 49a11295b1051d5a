#pragma once

#include "mainwindow/main_page_refreshable.h"
#include "mainwindow/main_window_services.h"
#include "platform/notifications/notification_center.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace pictavo {

class Label;
class MainWindowController;
class OBButton;
class PageHeaderView;

// The "Tutorials" page: how step recording works, then the saved guides as cards in as many columns as fit,
// or an empty state while there are none.
class TutorialsViewController : public QObject, public MainPageRefreshable {
  Q_OBJECT

 public:
  using Tutorial = MainWindowServices::Tutorial;
  static constexpr qint64 thumbnailByteLimit = 16 * 1024 * 1024;

  explicit TutorialsViewController(MainWindowController& main);
  ~TutorialsViewController() override;

  QWidget* view() override;
  void refreshPage() override;
  void stopObserving() override { observers_.clear(); }
  void updateShortcut();

  // Cards per row for a list area `width` wide: each at least 260 wide with 16 between.
  static int columnsFor(double width);
  static int cardWidth(double cellWidth, int columns);
  static QString stepCountText(int steps);

  const std::vector<Tutorial>& summaries() const { return summaries_; }
  int columns() const { return columns_; }
  // The rows of cards as shown; each row holds its cards.
  QWidget* list() const { return list_; }
  QWidget* emptyHolder() const { return emptyHolder_; }
  Label* listTitle() const { return listTitle_; }
  Label* firstStepDetail() const { return firstDetail_; }
  OBButton* recordButton() const { return recordButton_; }

 private:
  void loadView();
  bool isShown() const;
  void reloadRows();
  void updateColumns();
  QWidget* makeCard(const Tutorial& tutorial);
  void record();

  MainWindowController& main_;
  QPointer<QWidget> view_;
  QWidget* scroll_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QWidget* emptyHolder_ = nullptr;
  Label* listTitle_ = nullptr;
  Label* firstDetail_ = nullptr;
  OBButton* recordButton_ = nullptr;
  PageHeaderView* header_ = nullptr;
  std::vector<Tutorial> summaries_;
  int columns_ = 1;
  bool hasLoadedSummaries_ = false;
  std::optional<std::optional<QString>> shownShortcut_;
  std::vector<NotificationCenter::Observation> observers_;
};

}  // namespace pictavo
